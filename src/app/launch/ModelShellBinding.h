#pragma once

#include <QObject>
#include <QPointer>
#include <string>

#include "launch/ApplicationShell.h"
#include "launch/OpenURLHandling.h"

namespace ruzovired {

class MenuBarModel;

// Joins the central model to the process shell: opened URLs reach the model's `handleOpenURL`,
// sleep and wake its observers, the quit settles a pending auto-stop and then stops a running
// recording with reason "requested", and the application becoming active reads an unreadable
// keyring and the grants again. Main thread only; does nothing once the model is gone.
class ModelShellBinding final : public QObject, public OpenURLHandling {
  public:
    explicit ModelShellBinding(MenuBarModel& model, QObject* parent = nullptr);

    void handleOpenURL(const std::string& url) override;
    // The hooks to give the shell; they call into the model while it exists.
    ShellHooks hooks();

  private:
    QPointer<MenuBarModel> model_;
};

}  // namespace ruzovired
