/*
 * Ties a switch to a preference picked by a pointer to member. User flips go to the store through
 * the toggled signal, while show moves the switch with that signal held back.
 */
#include "settings/panes/SettingsPreferenceSwitch.h"

#include "settings/kit/SettingsSwitch.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired::SettingsPreferenceSwitch {

SettingsSwitch* make(RuzoviredSettingsStore& store, bool RuzoviredSettings::*field, const QString& title,
                     QWidget* parent) {
    auto* control = new SettingsSwitch(title, store.settings().*field, parent);
    QObject::connect(control, &QAbstractButton::toggled, control, [&store, field](bool on) {
        // A toggle to the value already stored causes no write.
        if (store.settings().*field != on) {
            store.binding(field).set(on);
        }
    });
    return control;
}

void show(SettingsSwitch* control, bool on) {
    if (control != nullptr) {
        const QSignalBlocker quiet(control);
        control->setChecked(on);
    }
}

}  // namespace ruzovired::SettingsPreferenceSwitch
