#include "settings/scenes/SettingsSceneView.h"

#include <QtWidgets/QVBoxLayout>

#include "settings/window/SettingsWindow.h"

namespace ruzovired {

SettingsSceneView::SettingsSceneView(SettingsWindowHost::Dependencies dependencies,
                                     std::optional<SettingsPane> pane)
    : host_(std::make_unique<SettingsWindowHost>(std::move(dependencies))) {
    SettingsWindow& window = host_->prepare(pane);
    // A child now, not a window of its own: it draws where this widget is rendered.
    window.setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&window);
}

// The host deletes the window before this widget's own children go, so nothing is deleted twice.
SettingsSceneView::~SettingsSceneView() {
    host_.reset();
}

}  // namespace ruzovired
