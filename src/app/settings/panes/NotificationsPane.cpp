/*
 * Builds a column with a group of three preference switches and a second group with a link row
 * that runs the caller's callback. A switch is tied to its setting through a pointer to the
 * settings member. In the other direction, the store's change signal makes the pane copy all three
 * values back into the switches, so a change made elsewhere shows up here too.
 */
#include "settings/panes/NotificationsPane.h"

#include <optional>

#include <QtWidgets/QVBoxLayout>

#include "settings/kit/SettingsDivider.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsRow.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/panes/SettingsLinkRow.h"
#include "settings/panes/SettingsPreferenceSwitch.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired {
NotificationsPane::NotificationsPane(RuzoviredSettingsStore& store,
                                     std::function<void()> onOpenNotificationSettings, QWidget* parent)
    : QWidget(parent), store_(store) {
    setObjectName("orvik-settings-notifications");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* choices = new SettingsGroup(this);
    // The member pointer named here and the field read in showStoredValues must stay the same for
    // a switch, or it would write one setting and show another.
    notesReady_ =
        SettingsPreferenceSwitch::make(store, &RuzoviredSettings::notifyNotesReady, "Notes are ready", this);
    choices->addRow(new SettingsRow("Notes are ready", QString("One notification per meeting, with Open."),
                                    false, notesReady_));
    choices->addRow(new SettingsDivider);
    stuck_ = SettingsPreferenceSwitch::make(store, &RuzoviredSettings::notifyStuck,
                                            "A recording couldn't be sent", this);
    choices->addRow(new SettingsRow(
        "A recording couldn't be sent",
        QString("Halo shows it too. The recording is safe on this computer either way."), false, stuck_));
    choices->addRow(new SettingsDivider);
    sounds_ = SettingsPreferenceSwitch::make(store, &RuzoviredSettings::notifySounds, "Sounds", this);
    choices->addRow(new SettingsRow("Sounds", std::nullopt, false, sounds_));
    column->addWidget(choices);

    auto* links = new SettingsGroup(this);
    auto* row = new SettingsLinkRow(QString::fromUtf8("Notification settings\u2026"));
    // The callback is moved into the handler, which lives as long as the connection; the
    // constructor's parameter must not be used after this.
    connect(row, &SettingsLinkRow::clicked, this, [open = std::move(onOpenNotificationSettings)] {
        // Calling an empty std::function throws, so without a callback the click does nothing.
        if (open) {
            open();
        }
    });
    settingsRow_ = row;
    links->addRow(row);
    column->addWidget(links);
    column->addStretch(1);

    // With the pane as receiver, Qt drops the connection when the pane is destroyed.
    connect(&store_, &RuzoviredSettingsStore::settingsChanged, this, &NotificationsPane::showStoredValues);
}

// The signal is handled without asking which setting changed, so a new switch needs its own line
// here to follow the store.
void NotificationsPane::showStoredValues() {
    const RuzoviredSettings& settings = store_.settings();
    SettingsPreferenceSwitch::show(notesReady_, settings.notifyNotesReady);
    SettingsPreferenceSwitch::show(stuck_, settings.notifyStuck);
    SettingsPreferenceSwitch::show(sounds_, settings.notifySounds);
}

}  // namespace ruzovired
