#pragma once

#include <QtCore/QString>

#include "settings/RuzoviredSettings.h"

class QWidget;

namespace ruzovired {

class RuzoviredSettingsStore;
class SettingsSwitch;

// Switches bound to one on/off preference of the store. Main thread only.
namespace SettingsPreferenceSwitch {

// Starts at the stored value; a flip that differs from it is written through the store, which must
// outlive the switch.
SettingsSwitch* make(RuzoviredSettingsStore& store, bool RuzoviredSettings::*field, const QString& title,
                     QWidget* parent = nullptr);
// Shows a value without writing it back; a missing switch is left alone.
void show(SettingsSwitch* control, bool on);

}  // namespace SettingsPreferenceSwitch

}  // namespace ruzovired
