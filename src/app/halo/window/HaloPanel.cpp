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
        connect(animation_, &QPropertyAnimation::finished, this, &HaloPanel::holdPlace);
    }
    animation_->setStartValue(geometry());
    animation_->setEndValue(frame);
    animation_->start();
}

// The state written before the map is what a window manager reads when it first manages the window;
// one still handling the previous unmap may wipe it just after, so it is asked for again once mapped.
void HaloPanel::orderFront() {
    if (!isVisible()) {
        compositorWatch_.start();
        winId();
        HaloX11::markPanel(*this);
        HaloX11::setInputShape(*this, inputShape_);
        show();
        HaloX11::askPanelState(*this);
    }
    holdPlace();
}

void HaloPanel::holdPlace() {
    if (isVisible()) {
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
    const HaloWindowHold::Steps steps = hold_.check(
        {target_, HaloX11::rootGeometry(*this), HaloX11::stacking(*this), HaloX11::outOfTaskbar(*this)});
    if (steps.askState) {
        HaloX11::askPanelState(*this);
    }
    if (steps.raise) {
        HaloX11::raise(*this);
    }
    if (steps.moveAgain) {
        // Qt sends nothing for a geometry it believes the window already has.
        setGeometry(QRect(target_.topLeft() + QPoint(1, 0), target_.size() + QSize(1, 0)));
        setGeometry(target_);
    }
    static const SystemLog log("halo");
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
            if (!content_ || content_->takesKeyboard()) {
                takeFocus();
            }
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

// Over a compositor the transparent rest of the window would still catch the pointer: only the card
// takes it.
void HaloPanel::applyShape() {
    const QRegion region = cardShape();
    if (region != inputShape_) {
        inputShape_ = region;
        HaloX11::setInputShape(*this, region);
    }
    if (compositor_ || !content_) {
        if (!mask().isEmpty()) {
            clearMask();
        }
        return;
    }
    if (region != mask()) {
        setMask(region);
        // The platter fills what the mask lets through: it draws again for the new one.
        update();
    }
}

QRegion HaloPanel::cardShape() const {
    if (!content_) {
        return {};
    }
    const qreal radius = content_->cornerRadius();
    QPainterPath shape;
    const QRect card = content_->shapeRect().translated(content_->mapTo(this, QPoint(0, 0)));
    shape.addRoundedRect(QRectF(card.intersected(rect())), radius, radius);
    return QRegion(shape.toFillPolygon().toPolygon());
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
