#include "halo/window/HaloPanel.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QVBoxLayout>

#include "halo/HaloMotion.h"
#include "halo/cards/HaloCard.h"
#include "halo/glass/HaloMaterial.h"
#include "halo/window/HaloX11.h"
#include "support/Sha256.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

QEasingCurve haloResizeCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    const auto& c = HaloMotion::resizeCurve;
    curve.addCubicBezierSegment(QPointF(c.c1x, c.c1y), QPointF(c.c2x, c.c2y), QPointF(1, 1));
    return curve;
}

}  // namespace

HaloPanel::HaloPanel(bool hideWhileSharing, std::function<bool()> compositorPresent)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      hideWhileSharing_(hideWhileSharing),
      compositorWatch_(std::move(compositorPresent), [this](bool present) { compositorChanged(present); }) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The controller sizes the window to each card; the previous card's minimum, still held by the
    // layout until it runs again, must not keep a smaller card's window at the larger size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setGeometry(0, 0, 1, 1);
    installEventFilter(this);
}

HaloPanel::~HaloPanel() = default;

void HaloPanel::setContent(std::unique_ptr<HaloCard> card) {
    removeContent();
    content_ = std::move(card);
    content_->setParent(this);
    layout()->addWidget(content_.get());
    follow(content_.get());
    content_->show();
    applyShape();
}

// A card's own button may be what replaced it: the card goes once that callback has returned.
void HaloPanel::removeContent() {
    if (content_) {
        layout()->removeWidget(content_.get());
        content_->hide();
        content_.release()->deleteLater();
    }
}

void HaloPanel::prewarm() {
    winId();
    HaloX11::markPanel(*this);
}

void HaloPanel::applyFrame(const QRect& frame, bool animate) {
    target_ = frame;
    if (animation_) {
        animation_->stop();
    }
    if (!animate || !isVisible()) {
        setGeometry(frame);
        return;
    }
    if (!animation_) {
        animation_ = new QPropertyAnimation(this, "geometry", this);
        animation_->setDuration(static_cast<int>(HaloMotion::resizeDuration * 1000));
        animation_->setEasingCurve(haloResizeCurve());
    }
    animation_->setStartValue(geometry());
    animation_->setEndValue(frame);
    animation_->start();
}

void HaloPanel::orderFront() {
    if (!isVisible()) {
        compositorWatch_.start();
        winId();
        HaloX11::markPanel(*this);
        show();
        hold_.shown();
        checkHoldAfter(HaloWindowHold::kFirstCheckMilliseconds);
    }
}

// A check left from an earlier show is dropped: each show counts its own moves.
void HaloPanel::checkHoldAfter(int milliseconds) {
    const int check = ++holdChecks_;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, this, [this, check] {
        if (check == holdChecks_) {
            resync();
        }
    });
}

void HaloPanel::orderOut() {
    if (animation_) {
        animation_->stop();
    }
    hide();
    compositorWatch_.stop();
    if (focusTaken_ && windowHandle()) {
        windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    }
    focusTaken_ = false;
}

void HaloPanel::resync() {
    if (!isVisible() || target_.isNull() ||
        (animation_ && animation_->state() == QAbstractAnimation::Running)) {
        return;
    }
    const HaloWindowHold::Steps steps =
        hold_.check({target_.topLeft(), HaloX11::rootPosition(*this), HaloX11::keptAbove(*this)});
    if (steps.raise) {
        HaloX11::raise(*this);
    }
    if (steps.moveAgain) {
        // Qt sends nothing for a move to where it believes the window already is.
        move(target_.topLeft() + QPoint(1, 0));
        move(target_.topLeft());
    }
    static const SystemLog log("pairing");
    for (const std::string& line : steps.log) {
        log.notice(line);
    }
    if (steps.checkAgainAfterMilliseconds) {
        checkHoldAfter(*steps.checkAgainAfterMilliseconds);
    }
}

void HaloPanel::follow(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) {
            follow(child);
        }
    }
}

bool HaloPanel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded: {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType() && child != this) {
                follow(child);
            }
            break;
        }
        case QEvent::Move:
        case QEvent::Resize:
            // A card lays its shape out after the panel took its size.
            if (watched != this) {
                applyShape();
            }
            break;
        case QEvent::MouseButtonPress:
            takeFocus();
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                if (hookInstalledOrLogged(onCancel, "the Halo panel's Escape")) {
                    onCancel();
                }
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void HaloPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (hookInstalledOrLogged(onCancel, "the Halo panel's Escape")) {
            onCancel();
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HaloPanel::takeFocus() {
    if (QWindow* window = windowHandle()) {
        window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    }
    focusTaken_ = true;
    activateWindow();
}

void HaloPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyShape();
}

// Without a compositor the window's transparent pixels would show black: the cards turn opaque
// (reduced transparency) and the window is cut to the card's shape.
void HaloPanel::compositorChanged(bool present) {
    compositor_ = present;
    applyShape();
    HaloMaterial::displayOptionsChanged();
    update();
}

void HaloPanel::applyShape() {
    if (compositor_ || !content_) {
        if (!mask().isEmpty()) {
            clearMask();
        }
        return;
    }
    const qreal radius = content_->cornerRadius();
    QPainterPath shape;
    const QRect card = content_->shapeRect().translated(content_->mapTo(this, QPoint(0, 0)));
    shape.addRoundedRect(QRectF(card.intersected(rect())), radius, radius);
    const QRegion region(shape.toFillPolygon().toPolygon());
    if (region != mask()) {
        setMask(region);
        // The platter fills what the mask lets through: it draws again for the new one.
        update();
    }
}

std::optional<std::string> HaloPanel::displayID(const QScreen& screen) {
    return displayID(screen.manufacturer(), screen.model(), screen.serialNumber(), screen.name());
}

std::optional<std::string> HaloPanel::displayID(const QString& manufacturer, const QString& model,
                                                const QString& serial, const QString& name) {
    if (name.isEmpty()) {
        return std::nullopt;
    }
    QString text = manufacturer + QLatin1Char('\n') + model + QLatin1Char('\n') + serial;
    if (serial.isEmpty()) {
        text += QLatin1Char('\n') + name;
    }
    const auto digest = sha256(text.toStdString());
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out += '-';
        }
        out += hex[digest.at(i) >> 4];
        out += hex[digest.at(i) & 0xF];
    }
    return out;
}

}  // namespace ruzovired
