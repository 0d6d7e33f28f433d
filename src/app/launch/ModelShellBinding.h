#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <string>

#include "launch/ApplicationShell.h"
#include "launch/OpenURLHandling.h"

namespace ruzovired {

class MenuBarModel;

// Joins the central model to the process shell: opened URLs reach the model's `handleOpenURL`,
// sleep and wake its observers, the quit waits for a move of recordings for at most
// `folderMoveLimit` (a move that outlasts it is logged and left as it is: the mover keeps every
// recording whole in one of the two folders), settles a pending auto-stop and then stops a running
// recording with reason "requested", and the application becoming active reads an unreadable
// keyring and the grants again. Main thread only; does nothing once the model is gone.
class ModelShellBinding final : public QObject, public OpenURLHandling {
  public:
    // Long enough for a move across disks of a few recordings, well short of the time a session
    // manager gives a process to end before it kills it.
    static constexpr std::chrono::seconds defaultFolderMoveLimit{60};

    explicit ModelShellBinding(MenuBarModel& model,
                               std::chrono::steady_clock::duration folderMoveLimit = defaultFolderMoveLimit,
                               QObject* parent = nullptr);

    void handleOpenURL(const std::string& url) override;
    // The hooks to give the shell; they call into the model while it exists.
    ShellHooks hooks();

  private:
    QPointer<MenuBarModel> model_;
    std::chrono::steady_clock::duration folderMoveLimit_;
};

}  // namespace ruzovired
