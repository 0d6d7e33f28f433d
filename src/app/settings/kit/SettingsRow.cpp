/*
 * Lays out one settings row: a column of texts that takes the spare width, then an optional
 * control centred beside it. The constructor fixes fonts, text formats and structure once. Colours
 * are left to paintEvent, which asks for the current ink and pushes it into the labels' palettes
 * before they paint.
 */
#include "settings/kit/SettingsRow.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

// Writes the palette only when the colour differs: setting a palette can request another repaint,
// and this runs from paintEvent, so an unconditional write could keep the row repainting.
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
        // Its height follows the width it gets: a one-line detail leaves no gap under the label.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        detail_->setSizePolicy(policy);
        texts->addWidget(detail_);
    }
    // Stretch 1 against the control's 0 hands the spare width to the texts.
    layout->addLayout(texts, 1);
    if (trailing) {
        // The row becomes the control's owner. The move also raises the ParentChange event on
        // which a SettingsSwitch checks its form again.
        trailing->setParent(this);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

void SettingsRow::setDetail(const QString& detail) {
    if (detail_ != nullptr) {
        detail_->setText(detail);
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
