#pragma once

// Helpers of the pane tests: clicks, the entries of a pop-up menu, calendars and renders.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include "app/kit/KitRendering.h"
#include "appearance/AppearanceService.h"
#include "settings/calendars/VisibleCalendar.h"
#include "settings/kit/SettingsInk.h"
#include "settings/panes/SettingsPopUpButton.h"

namespace ruzovired::testing {

// A left click at a point of the widget, as press and release.
inline void clickSettingsAt(QWidget& widget, QPoint point) {
    QMouseEvent press(QEvent::MouseButtonPress, point, widget.mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// The menu a click would open, as lines: "—" for a divider, a marked entry followed by " ✓".
inline std::vector<QString> settingsMenuLines(SettingsPopUpButton& control) {
    const auto menu = control.makeMenu();
    std::vector<QString> lines;
    for (QAction* action : menu->actions()) {
        lines.push_back(action->isSeparator()
                            ? QString::fromUtf8("\u2014")
                            : action->text() +
                                  (action->isChecked() ? QString::fromUtf8(" \u2713") : QString()));
    }
    return lines;
}

// Picks the entry of that title, as the user would from the open menu.
inline void chooseSettingsMenuEntry(SettingsPopUpButton& control, const QString& title) {
    const auto menu = control.makeMenu();
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->text() == title) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
}

inline VisibleCalendar settingsCalendar(const char* id, bool visible, bool busyOnly) {
    VisibleCalendar calendar;
    calendar.id = id;
    calendar.name = id;
    calendar.visible = visible;
    calendar.busyOnly = busyOnly;
    return calendar;
}

// Where a rendered pane's top-left corner lies in the image.
inline const QPoint kSettingsPaneOrigin(28, 22);

// The pane inside the detail column's margins on the window's base colour, rendered as the live
// window draws it, and kept as "settings-snapshots/<name>-<scheme>.png" for a look.
inline QImage renderSettingsPane(QWidget* pane, ColorScheme scheme, QSize size, const QString& name) {
    QWidget frame;
    AppearanceService::forceScheme(&frame, scheme);
    frame.setAutoFillBackground(true);
    QPalette palette = frame.palette();
    palette.setColor(QPalette::Window, SettingsInk{scheme}.bgBase());
    frame.setPalette(palette);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(kSettingsPaneOrigin.x(), kSettingsPaneOrigin.y(), 28, 22);
    layout->addWidget(pane);
    QImage image = liveImage(frame, size);
    QDir().mkpath(QStringLiteral("settings-snapshots"));
    image.save(QStringLiteral("settings-snapshots/") + name +
               (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"));
    // The caller keeps the pane.
    pane->setParent(nullptr);
    return image;
}

}  // namespace ruzovired::testing
