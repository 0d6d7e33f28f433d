/*
 * Lays out one or two labels in a row whose colours are given as adaptive pairs, so the header
 * needs no painting of its own.
 */
#include "settings/kit/SettingsGroupHeader.h"

#include <QtWidgets/QHBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

// Both labels and the layout are children of the header, which deletes them with itself.
SettingsGroupHeader::SettingsGroupHeader(const QString& title, const std::optional<QString>& detail,
                                         QWidget* parent)
    : QWidget(parent),
      title_(new PaletteLabel(title, KitFonts::font(11.76, KitFonts::Weight::semibold),
                              SettingsInk::adaptive(&SettingsInk::contentMuted), false, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(title_, 0, Qt::AlignBaseline);
    // Without a detail no label is made and detail_ stays null, so callers of detail() must check
    // it.
    if (detail) {
        detail_ = new PaletteLabel(*detail, KitFonts::font(11.76),
                                   SettingsInk::adaptive(&SettingsInk::contentFaint), false, this);
        layout->addWidget(detail_, 0, Qt::AlignBaseline);
    }
    // The stretch takes the spare width, which keeps the texts together at the start of the row.
    layout->addStretch(1);
}

}  // namespace ruzovired
