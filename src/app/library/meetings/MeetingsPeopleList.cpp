/*
 * Builds a fixed column once, in the constructor: a counted header, then a face and a label for
 * each name in the given order. There is no way to change the names later, so a new list needs a
 * new widget.
 */
#include "library/meetings/MeetingsPeopleList.h"

#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/meetings/MeetingsFace.h"
#include "meetings/people/MeetingPeople.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

MeetingsPeopleList::MeetingsPeopleList(const std::vector<std::string>& names, QWidget* parent)
    : QWidget(parent) {
    setMinimumWidth(kMinimumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(0);
    // The count is that of the names passed in, so the user must not be among them; an empty list
    // leaves the header alone.
    auto* header =
        new PaletteLabel(QString::fromStdString(MeetingPeople::header(static_cast<int>(names.size()))),
                         KitFonts::font(11, KitFonts::Weight::semibold),
                         SettingsInk::adaptive(&SettingsInk::contentMuted), false, this);
    header->setContentsMargins(0, 0, 0, 4);
    column->addWidget(header);
    for (const auto& name : names) {
        auto* line = new QHBoxLayout;
        // The column has no spacing, so these margins put 4 points between neighbouring lines.
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(7);
        line->addWidget(new MeetingsFace(name, 18, this), 0, Qt::AlignVCenter);
        auto* label = new PaletteLabel(QString::fromStdString(name), KitFonts::font(12),
                                       SettingsInk::adaptive(&SettingsInk::content), false, this);
        line->addWidget(label, 1, Qt::AlignVCenter);
        column->addLayout(line);
    }
}

}  // namespace ruzovired
