/*
 * Switches a combo box between its live form and a painted still label, with form_ deciding which
 * one applies. Painting, both size hints and the popup ask it first, so they agree on the form.
 * The event handler keeps form_ current and requests a new layout when the form changes.
 */
#include "settings/storage/StorageThresholdPicker.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionComboBox>

#include "settings/kit/SettingsInk.h"
#include "settings/panes/SettingsPopLabel.h"

namespace ruzovired {

// The QComboBox base is built before form_, so focusPolicy() here reads the combo box's own
// policy.
StorageThresholdPicker::StorageThresholdPicker(const QString& accessibleName, QWidget* parent)
    : QComboBox(parent), form_(accessibleName, focusPolicy()) {
    setAccessibleName(accessibleName);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

QString StorageThresholdPicker::shownText() const {
    return currentIndex() >= 0 ? currentText() : placeholderText();
}

QSize StorageThresholdPicker::stillSize() const {
    const QSizeF size = SettingsPopLabel::sizeFor(shownText());
    // Rounded up, since truncating to whole pixels could clip the text: a width of 41.2 becomes
    // 42.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

// Sized for the choices alone, the box would cut a stored size of another length.
int StorageThresholdPicker::placeholderWidth() const {
    QStyleOptionComboBox option;
    option.initFrom(this);
    const QSize text(fontMetrics().horizontalAdvance(placeholderText()), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this).width() + 8;
}

QSize StorageThresholdPicker::fitted(QSize live) const {
    if (form_.isStill()) {
        return stillSize();
    }
    // Only the width is raised: a live hint of 120 by 24 with a placeholder needing 150 becomes
    // 150 by 24.
    live.setWidth(std::max(live.width(), placeholderWidth()));
    return live;
}

QSize StorageThresholdPicker::sizeHint() const {
    return fitted(QComboBox::sizeHint());
}

QSize StorageThresholdPicker::minimumSizeHint() const {
    return fitted(QComboBox::minimumSizeHint());
}

void StorageThresholdPicker::showPopup() {
    if (!form_.isStill()) {
        QComboBox::showPopup();
    }
}

bool StorageThresholdPicker::event(QEvent* event) {
    // A snapshot shows what the box says, and nothing opens.
    if (SnapshotStillForm::mayChangeOn(*event) && form_.follow(*this)) {
        updateGeometry();
    }
    return QComboBox::event(event);
}

void StorageThresholdPicker::paintEvent(QPaintEvent* event) {
    if (!form_.isStill()) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    SettingsPopLabel::paint(painter, QRectF(rect()), shownText(), SettingsInk::of(this));
}

}  // namespace ruzovired
