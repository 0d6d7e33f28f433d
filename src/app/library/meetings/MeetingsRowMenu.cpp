/*
 * Carries the destructive mark as a property on the action itself and turns it into a text colour
 * when the menu asks for that action's style option.
 */
#include "library/meetings/MeetingsRowMenu.h"

#include <QtWidgets/QStyleOptionMenuItem>

#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr const char* kDestructiveProperty = "orvikDestructive";

}  // namespace

MeetingsRowMenu::MeetingsRowMenu(QWidget* parent) : QMenu(parent) {}

void MeetingsRowMenu::markDestructive(QAction& action) {
    action.setProperty(kDestructiveProperty, true);
}

bool MeetingsRowMenu::isDestructive(const QAction& action) {
    // An action that was never marked has no such property, and the invalid variant reads as
    // false.
    return action.property(kDestructiveProperty).toBool();
}

QStyleOptionMenuItem MeetingsRowMenu::styleOptionFor(const QAction* action) const {
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option;
}

void MeetingsRowMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    // The base call comes first because it fills in the palette that is changed below.
    QMenu::initStyleOption(option, action);
    if (action == nullptr || !action->isEnabled() || !isDestructive(*action)) {
        return;
    }
    const QColor risk = LibraryPalette::statusRiskInk().resolved(this);
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        // This sets the role for all colour groups, the disabled one included, hence the early
        // return for disabled actions.
        option->palette.setColor(role, risk);
    }
}

}  // namespace ruzovired
