#pragma once

#include <functional>
#include <vector>

#include <QtWidgets/QWidget>

#include "capture/InputDevice.h"
#include "settings/panes/RecordingPermissions.h"

namespace ruzovired {

class RecordingPermissionsBlock;
class RuzoviredSettingsStore;
class SettingsPopUpButton;
class SettingsSwitch;

// What happens when a meeting starts, unplanned calls (only where call detection runs), stopping at
// the meeting's end, the microphone, and the three permissions with their grant actions. Choices are
// saved at once through the store; the pane follows it. The input devices are read again each time
// the pane comes on screen, not watched. The store must outlive the pane. Main thread only; Qt
// ownership.
class RecordingPane final : public QWidget {
    Q_OBJECT

  public:
    using InputDevices = std::function<std::vector<InputDevice>()>;

    RecordingPane(RuzoviredSettingsStore& store, bool callDetectionRuns, RecordingPermissions permissions,
                  InputDevices inputDevices, QWidget* parent = nullptr);

    void setPermissions(RecordingPermissions permissions);
    // Takes the current device list (done on every showing).
    void readInputDevices();
    const std::vector<InputDevice>& inputDevices() const { return devices_; }

    SettingsPopUpButton& startPolicyControl() const { return *startPolicy_; }
    // None where call detection does not run.
    SettingsSwitch* unplannedCallsSwitch() const { return unplannedCalls_; }
    SettingsSwitch& stopAtMeetingEndSwitch() const { return *stopAtMeetingEnd_; }
    SettingsPopUpButton& microphoneControl() const { return *microphone_; }
    RecordingPermissionsBlock& permissionsBlock() const { return *permissions_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* makeMeetingGroup(bool callDetectionRuns);
    QWidget* makeMicrophoneGroup();
    void chooseMicrophone(const std::optional<std::string>& uid);
    void showStoredValues();

    RuzoviredSettingsStore& store_;
    InputDevices readDevices_;
    std::vector<InputDevice> devices_;
    SettingsPopUpButton* startPolicy_ = nullptr;
    SettingsSwitch* unplannedCalls_ = nullptr;
    SettingsSwitch* stopAtMeetingEnd_ = nullptr;
    SettingsPopUpButton* microphone_ = nullptr;
    RecordingPermissionsBlock* permissions_ = nullptr;
};

}  // namespace ruzovired
