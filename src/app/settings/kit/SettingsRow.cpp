#include "settings/kit/SettingsRow.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

void settingsRowColour(QLabel& label, const QColor& colour) {
    auto palette = label.palette();
    if (palette.color(QPalette::WindowText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        label.setPalette(palette);
    }
}

}  // namespace

SettingsRow::SettingsRow(const QString& label, const std::optional<QString>& detail, bool detailIsMarkdown,
                         QWidget* trailing, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(KitFonts::font(13.04));
    texts->addWidget(label_);
    if (detail) {
        detail_ = new QLabel(*detail, this);
        detail_->setTextFormat(detailIsMarkdown ? Qt::MarkdownText : Qt::PlainText);
        detail_->setOpenExternalLinks(detailIsMarkdown);
        detail_->setWordWrap(true);
        detail_->setFont(KitFonts::font(11.76));
        detail_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        texts->addWidget(detail_);
    }
    layout->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(this);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

// Colours follow the scheme at each paint; children paint after their parent.
void SettingsRow::paintEvent(QPaintEvent*) {
    const auto ink = SettingsInk::of(this);
    settingsRowColour(*label_, ink.content());
    if (detail_) {
        settingsRowColour(*detail_, ink.contentMuted());
    }
}

}  // namespace ruzovired
