/*
 * Lays out the meeting, microphone and permission groups and keeps their controls in step with the
 * settings store. Menu picks write to the store, and the texts on the buttons are refreshed from
 * it by one routine that runs on the store's change signal. The microphone part also depends on a
 * device list, which is fetched through a callback at each showing and kept as a member; menu and
 * label are both derived from that copy. The construction order matters, as the refresh already
 * runs while the microphone group is being built.
 */
#include "settings/panes/RecordingPane.h"

#include <optional>
#include <string>
#include <utility>

#include <QtWidgets/QVBoxLayout>

#include "settings/kit/SettingsDivider.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsGroupHeader.h"
#include "settings/kit/SettingsRow.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/panes/RecordingPaneText.h"
#include "settings/panes/RecordingPermissionsBlock.h"
#include "settings/panes/SettingsPopUpButton.h"
#include "settings/panes/SettingsPreferenceSwitch.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired {
namespace {

QString recordingPolicyTitle(MeetingStartPolicy policy) {
    return QString::fromStdString(RecordingPaneText::policyTitle(policy));
}

}  // namespace

RecordingPane::RecordingPane(RuzoviredSettingsStore& store, bool callDetectionRuns,
                             RecordingPermissions permissions, InputDevices inputDevices, QWidget* parent)
    : QWidget(parent), store_(store), readDevices_(std::move(inputDevices)) {
    setObjectName("orvik-settings-recording");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The meeting group comes first so that its controls exist when makeMicrophoneGroup calls
    // showStoredValues.
    column->addWidget(makeMeetingGroup(callDetectionRuns));
    column->addWidget(new SettingsGroupHeader("Audio", std::nullopt, this));
    column->addWidget(makeMicrophoneGroup());
    column->addWidget(new SettingsGroupHeader("Permissions", std::nullopt, this));
    auto* grants = new SettingsGroup(this);
    permissions_ = new RecordingPermissionsBlock(std::move(permissions));
    grants->addRow(permissions_);
    column->addWidget(grants);
    column->addStretch(1);

    connect(&store_, &RuzoviredSettingsStore::settingsChanged, this, &RecordingPane::showStoredValues);
}

QWidget* RecordingPane::makeMeetingGroup(bool callDetectionRuns) {
    auto* group = new SettingsGroup(this);
    // Reads the store when it runs, not when it is made, so the mark falls on the policy stored at
    // that time.
    auto policies = [this] {
        std::vector<SettingsPopUpButton::Item> entries;
        for (const MeetingStartPolicy policy : kAllMeetingStartPolicies) {
            entries.push_back(
                {recordingPolicyTitle(policy), policy == store_.settings().meetingStartPolicy, false,
                 [this, policy] { store_.binding(&RuzoviredSettings::meetingStartPolicy).set(policy); }});
        }
        return entries;
    };
    startPolicy_ = new SettingsPopUpButton(RecordingPaneText::kStartPolicyTitle, policies);
    startPolicy_->setText(recordingPolicyTitle(store_.settings().meetingStartPolicy));
    group->addRow(new SettingsRow(RecordingPaneText::kStartPolicyTitle,
                                  QString("A meeting from your calendar with a video-call link."), false,
                                  startPolicy_));
    // Without call detection neither the row nor its divider is made and unplannedCalls_ stays
    // null, so callers of unplannedCallsSwitch() must check for it.
    if (callDetectionRuns) {
        group->addRow(new SettingsDivider);
        unplannedCalls_ =
            SettingsPreferenceSwitch::make(store_, &RuzoviredSettings::unplannedCalls, "Unplanned calls");
        group->addRow(new SettingsRow("Unplanned calls",
                                      QString("When Orvik hears a call in Zoom, Meet, Teams, Slack or "
                                              "your browser, offer to record it."),
                                      false, unplannedCalls_));
    }
    group->addRow(new SettingsDivider);
    stopAtMeetingEnd_ = SettingsPreferenceSwitch::make(store_, &RuzoviredSettings::stopAtMeetingEnd,
                                                       "Stop when the meeting ends");
    group->addRow(
        new SettingsRow("Stop when the meeting ends",
                        QString("Stops automatically when your call ends; you can undo for 10 seconds."),
                        false, stopAtMeetingEnd_));
    return group;
}

QWidget* RecordingPane::makeMicrophoneGroup() {
    auto* group = new SettingsGroup(this);
    // Works from devices_ as last read and does not query the system, so a device plugged in while
    // the pane is open appears after the next readInputDevices.
    auto items = [this] {
        std::vector<SettingsPopUpButton::Item> entries;
        const auto& preferred = store_.settings().preferredInputDeviceUID;
        for (auto& item : RecordingPaneText::microphoneItems(preferred, devices_)) {
            // The uid is copied into the handler because item belongs to a list that is gone once
            // the loop ends, while the pick comes later.
            entries.push_back({QString::fromStdString(item.title), item.marked, item.startsSection,
                               [this, uid = item.uid] { chooseMicrophone(uid); }});
        }
        return entries;
    };
    microphone_ = new SettingsPopUpButton(RecordingPaneText::kMicrophoneTitle, items);
    // Must follow the creation of microphone_, which showStoredValues uses without a null check.
    // The device list is still empty here, so with no stored choice the label is the plain
    // automatic text until the pane is shown.
    showStoredValues();
    group->addRow(new SettingsRow(RecordingPaneText::kMicrophoneTitle, std::nullopt, false, microphone_));
    return group;
}

// Picking the item that is already marked stores nothing.
void RecordingPane::chooseMicrophone(const std::optional<std::string>& uid) {
    // Two empty optionals compare equal, so picking the automatic item again also ends here, while
    // an empty one differs from any uid.
    if (store_.settings().preferredInputDeviceUID == uid) {
        return;
    }
    store_.set(&RuzoviredSettings::preferredInputDeviceUID, uid);
}

void RecordingPane::setPermissions(RecordingPermissions permissions) {
    // Hands the new permissions to the existing block, so the pane's layout stays as it is.
    permissions_->setPermissions(std::move(permissions));
}

void RecordingPane::readInputDevices() {
    // Replaces the whole list; without a reader it becomes empty, and the menu then offers just
    // the automatic item.
    devices_ = readDevices_ ? readDevices_() : std::vector<InputDevice>{};
    // The label can name the default device, so it may change with the list although no setting
    // did.
    showStoredValues();
}

void RecordingPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readInputDevices();
}

// Runs on a store change, after a device read and once during construction. It must not write to
// the store, since that could bring it back here.
void RecordingPane::showStoredValues() {
    const RuzoviredSettings& settings = store_.settings();
    SettingsPreferenceSwitch::show(unplannedCalls_, settings.unplannedCalls);
    SettingsPreferenceSwitch::show(stopAtMeetingEnd_, settings.stopAtMeetingEnd);
    if (startPolicy_ != nullptr) {
        startPolicy_->setText(recordingPolicyTitle(settings.meetingStartPolicy));
    }
    microphone_->setText(QString::fromStdString(
        RecordingPaneText::microphoneLabel(settings.preferredInputDeviceUID, devices_)));
}

}  // namespace ruzovired
