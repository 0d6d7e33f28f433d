#pragma once

#include <memory>
#include <optional>

#include <QtWidgets/QWidget>

#include "settings/SettingsPane.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {

// One Settings window made by its own host and laid into this widget as a plain child, at the
// window's fixed size, so that it can be rendered like any view. The host (and with it the window,
// its store and its models) lives exactly as long as this widget. Main thread only.
class SettingsSceneView final : public QWidget {
  public:
    SettingsSceneView(SettingsWindowHost::Dependencies dependencies, std::optional<SettingsPane> pane);
    ~SettingsSceneView() override;

    SettingsWindowHost& host() const { return *host_; }

  private:
    std::unique_ptr<SettingsWindowHost> host_;
};

}  // namespace ruzovired
