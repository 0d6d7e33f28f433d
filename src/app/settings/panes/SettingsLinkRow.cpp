#include "settings/panes/SettingsLinkRow.h"

#include <optional>

#include <QtWidgets/QVBoxLayout>

#include "settings/kit/SettingsRow.h"

namespace ruzovired {

SettingsLinkRow::SettingsLinkRow(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    row_ = new SettingsRow(label, std::nullopt, false, nullptr, this);
    row_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(row_);
}

QSize SettingsLinkRow::sizeHint() const {
    return row_->sizeHint();
}

void SettingsLinkRow::paintEvent(QPaintEvent*) {}

}  // namespace ruzovired
