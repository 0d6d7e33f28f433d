/*
 * Three stateless lookups give a pane its title, symbol name and tile colour. The switches have no
 * default branch, so a compiler that warns about unhandled enumerators can point out a new pane
 * that lacks an entry. A value outside the enumeration falls through to General's entry in all
 * three, so the answers still agree with each other.
 */
#include "settings/window/SettingsPaneStyle.h"

namespace ruzovired {

std::string_view SettingsPaneStyle::title(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::meetings:
            return "Meetings";
        case SettingsPane::general:
            return "General";
        case SettingsPane::appearance:
            return "Appearance";
        case SettingsPane::recording:
            return "Recording";
        case SettingsPane::notifications:
            return "Notifications";
        case SettingsPane::storage:
            return "Storage";
        case SettingsPane::account:
            return "Account";
        case SettingsPane::softwareUpdate:
            return "Software Update";
    }
    return "General";
}

// The view points at a string literal, so it stays valid for the whole run. SettingsSidebarLabel
// decodes it as Latin-1, so the names must stay within that character set.
std::string_view SettingsPaneStyle::symbol(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::meetings:
            return "list.bullet";
        case SettingsPane::general:
            return "gearshape.fill";
        case SettingsPane::appearance:
            return "circle.lefthalf.filled";
        case SettingsPane::recording:
            return "mic.fill";
        case SettingsPane::notifications:
            return "bell.fill";
        case SettingsPane::storage:
            return "internaldrive.fill";
        case SettingsPane::account:
            return "person.fill";
        case SettingsPane::softwareUpdate:
            return "arrow.triangle.2.circlepath";
    }
    return "gearshape.fill";
}

// Components run from 0 to 1: the Meetings tint of 0.902, 0.604, 0.141 is about 230, 154, 36 on
// the 0 to 255 scale.
QColor SettingsPaneStyle::tint(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::meetings:
            return QColor::fromRgbF(0.902F, 0.604F, 0.141F);
        case SettingsPane::general:
            return QColor::fromRgbF(0.56F, 0.56F, 0.58F);
        case SettingsPane::appearance:
            return QColor::fromRgbF(0.0F, 0.48F, 1.0F);
        case SettingsPane::recording:
            return QColor::fromRgbF(1.0F, 0.23F, 0.19F);
        case SettingsPane::notifications:
            return QColor::fromRgbF(0.82F, 0.48F, 0.0F);
        case SettingsPane::storage:
            return QColor::fromRgbF(0.69F, 0.32F, 0.87F);
        case SettingsPane::account:
            return QColor::fromRgbF(0.75F, 0.51F, 0.11F);
        case SettingsPane::softwareUpdate:
            return QColor::fromRgbF(0.16F, 0.63F, 0.28F);
    }
    return QColor::fromRgbF(0.56F, 0.56F, 0.58F);
}

}  // namespace ruzovired
