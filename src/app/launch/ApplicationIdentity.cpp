#include "launch/ApplicationIdentity.h"

#include <array>

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtSvg/QSvgRenderer>

#include "chrome/KitResources.h"

namespace ruzovired::ApplicationIdentity {

namespace {

// Drawn once per size rather than scaled: a mark scaled down from a large bitmap blurs in a 16-pixel
// task list slot.
constexpr std::array kIconSizes{16, 22, 24, 32, 48, 64, 128};

}  // namespace

void nameTheApplication() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntry));
}

QIcon icon() {
    KitResources::initialize();
    QSvgRenderer mark(QStringLiteral(":/kit/brand/ai.brenvale.ruzovired.svg"));
    QIcon drawn;
    if (!mark.isValid()) {
        return drawn;
    }
    for (const int size : kIconSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        mark.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        drawn.addPixmap(pixmap);
    }
    return drawn;
}

void giveWindowsTheIcon() {
    QGuiApplication::setWindowIcon(icon());
}

}  // namespace ruzovired::ApplicationIdentity
