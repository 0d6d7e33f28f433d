/*
 * Spreads a transparent, unfocusable window over the screens and reports each press on it as a
 * signal.
 */
#include "menubar/HaloMenuClickCatcher.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

namespace ruzovired {

HaloMenuClickCatcher::HaloMenuClickCatcher()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
}

void HaloMenuClickCatcher::spread() {
    QRect everyScreen;
    // The union is one bounding rectangle: two 1920 by 1080 screens side by side give 3840 by
    // 1080.
    for (const QScreen* screen : QGuiApplication::screens())
        everyScreen |= screen->geometry();
    setGeometry(everyScreen);
    show();
}

void HaloMenuClickCatcher::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit pressed();
}

void HaloMenuClickCatcher::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Source mode replaces the pixels; with the default mode, painting a transparent colour would
    // leave the old ones in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
}

}  // namespace ruzovired
