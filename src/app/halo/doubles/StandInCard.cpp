/*
 * Gives the Halo's window a simple card to size, hover and drag. The kind, fixed at construction,
 * decides the size, the text field and whether dragging is set up; each `present` replaces the
 * input and repaints. The pointer's crossings go out through the input's callbacks, while growth
 * waits for the window state's hover flag to change, so the card does not resize on the crossing
 * itself.
 */
#include "halo/doubles/StandInCard.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLineEdit>

#include "halo/HaloWindowState.h"
#include "halo/cards/HaloCardDrag.h"

namespace ruzovired {

StandInCard::StandInCard(HaloRootKind kind, QWidget* parent) : HaloCard(parent), kind_(kind) {
    setAttribute(Qt::WA_Hover);
    if (kind == HaloRootKind::classify) {
        textField_ = new QLineEdit(this);
        textField_->setPlaceholderText(QStringLiteral("Name"));
        // Leaves 20 px on each side: 340 - 40 gives a field 300 px wide. It starts at y 100, below
        // the 90 px that `paintEvent` keeps for the name.
        textField_->setGeometry(20, 100, restingSize(kind).width() - 40, 32);
    }
    if (kind == HaloRootKind::recordingHost || kind == HaloRootKind::stop) {
        moveByDragging(*this, input_.answers);
    }
    resize(sizeHint());
}

QSize StandInCard::restingSize(HaloRootKind kind) {
    switch (kind) {
        case HaloRootKind::classify:
            return {340, 180};
        case HaloRootKind::stop:
            return {300, 120};
        case HaloRootKind::checklist:
        case HaloRootKind::onboarding:
        case HaloRootKind::signIn:
            return {340, 160};
        default:
            return {300, 60};
    }
}

QSize StandInCard::sizeHint() const {
    // Only the pill grows, from 300 by 60 to 360 by 96. Without a window state to follow it stays
    // at its resting size.
    if (kind_ == HaloRootKind::recordingHost && followed_ && followed_->isHovered()) {
        return hoveredPillSize();
    }
    return restingSize(kind_);
}

void StandInCard::present(const HaloCardInput& input) {
    // Stored first, since `followHover` and the next paint both read `input_`.
    input_ = input;
    followHover();
    update();
}

void StandInCard::followHover() {
    // Returning on an unchanged state keeps repeated `present` calls from stacking connections,
    // which would run the update several times per hover change.
    if (kind_ != HaloRootKind::recordingHost || followed_ == input_.windowState) {
        return;
    }
    if (followed_) {
        // Cuts the link to the former state, so its hover changes no longer reach this card.
        disconnect(followed_, nullptr, this, nullptr);
    }
    followed_ = input_.windowState;
    if (followed_) {
        connect(followed_, &HaloWindowState::isHoveredChanged, this, [this] {
            // Tells the surrounding layout that `sizeHint` has a new answer; a repaint alone would
            // keep the old size.
            updateGeometry();
            update();
        });
    }
}

void StandInCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = kind_ == HaloRootKind::recordingHost ? 18 : cornerRadius();
    QPainterPath shape;
    // The half-pixel inset keeps the one-pixel outline inside the widget, where it would otherwise
    // be cut at the edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, QColor(0x26, 0x28, 0x2e));
    painter.setPen(QColor(255, 255, 255, 60));
    painter.drawPath(shape);
    painter.setPen(Qt::white);
    // The name starts as the kind's and is then refined by the input: a receipt turns `sent` into
    // "saved", a stage is appended to the stop card's name, and an auto-stop note shows its reason
    // instead.
    QString name = QString::fromLatin1(haloRootKindName(kind_));
    if (kind_ == HaloRootKind::sent && input_.savedReceipt) {
        name = QStringLiteral("saved");
    }
    if (kind_ == HaloRootKind::stop && input_.stopStage) {
        name +=
            *input_.stopStage == HaloStopStage::ask ? QStringLiteral(" · ask") : QStringLiteral(" · confirm");
    }
    if (kind_ == HaloRootKind::autoStopNote) {
        name = QString::fromStdString(input_.autoStopReason);
    }
    const QRect textArea = textField_ ? QRect(0, 0, width(), 90) : rect();
    painter.drawText(textArea, Qt::AlignCenter, name);
}

void StandInCard::enterEvent(QEnterEvent* event) {
    // Either callback may be empty, and calling an empty function would throw. The base class
    // still gets the event afterwards.
    if (input_.answers.onHoverChange) {
        input_.answers.onHoverChange(true);
    }
    if (input_.answers.onUpdatedHover) {
        input_.answers.onUpdatedHover(true);
    }
    HaloCard::enterEvent(event);
}

void StandInCard::leaveEvent(QEvent* event) {
    if (input_.answers.onHoverChange) {
        input_.answers.onHoverChange(false);
    }
    if (input_.answers.onUpdatedHover) {
        input_.answers.onUpdatedHover(false);
    }
    HaloCard::leaveEvent(event);
}

}  // namespace ruzovired
