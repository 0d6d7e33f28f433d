/*
 * Wraps a settings row so that the whole area reports a single clicked signal. The inner row lets
 * mouse events through to this widget, where a press sets pressed_ and the release decides whether
 * it was a click.
 */
#include "settings/panes/SettingsLinkRow.h"

#include <optional>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QVBoxLayout>

#include "settings/kit/SettingsRow.h"

namespace ruzovired {

SettingsLinkRow::SettingsLinkRow(const QString& label, QWidget* parent)
    : SettingsLinkRow(label, nullptr, parent) {}

SettingsLinkRow::SettingsLinkRow(const QString& label, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    row_ = new SettingsRow(label, std::nullopt, false, trailing, this);
    // This covers the row's children too, so a trailing control cannot swallow the press.
    row_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(row_);
}

QSize SettingsLinkRow::sizeHint() const {
    return row_->sizeHint();
}

void SettingsLinkRow::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void SettingsLinkRow::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the row before letting go cancels the click, as with an ordinary button.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) {
        emit clicked();
    }
}

}  // namespace ruzovired
