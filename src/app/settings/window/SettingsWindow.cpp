#include "settings/window/SettingsWindow.h"

#include <QtGui/QKeySequence>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtWidgets/QVBoxLayout>

#include "settings/window/SettingsSplitWindow.h"

namespace ruzovired {

SettingsWindow::SettingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("orvik-settings-window");
    setWindowTitle(QStringLiteral("Orvik Settings"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    split_ = new SettingsSplitWindow(this);
    layout->addWidget(split_);
    // Ctrl+W, as every desktop window closes; the window is kept and opens again where it was.
    auto* closeShortcut = new QShortcut(QKeySequence::Close, this);
    closeShortcut->setContext(Qt::WindowShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &QWidget::close);
}

// Panes react to leaving the screen (the meetings list stops its playback and redraws); they must
// do so while the window is whole, not from the base destructor's close.
SettingsWindow::~SettingsWindow() {
    hide();
}

void SettingsWindow::bringForward() {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(kWidth / 2, kHeight / 2));
        }
    }
    show();
    raise();
    activateWindow();
}

}  // namespace ruzovired
