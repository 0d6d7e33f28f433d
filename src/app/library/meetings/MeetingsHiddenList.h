#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QtWidgets/QWidget>

#include "library/model/MeetingHideModel.h"
#include "notifications/rows/ZoneCalendar.h"

class QVBoxLayout;

namespace ruzovired {

// The workspace's hidden meetings in place of the day list: a spinner while nothing is loaded, a
// quiet line for a failure or an empty list, else one row per meeting with its title, when it
// starts and who hid it, and a Restore button that reports the meeting's id. Texts are plain.
// Main thread only.
class MeetingsHiddenList : public QWidget {
    Q_OBJECT

  public:
    static constexpr std::string_view couldntLoad = "Couldn\u2019t load hidden meetings.";
    static constexpr std::string_view noHidden = "No hidden meetings";
    static constexpr std::string_view restoreText = "Restore";
    static constexpr std::string_view untitledMeeting = "Untitled meeting";

    MeetingsHiddenList(MeetingHideModel::HiddenState state, ZoneCalendar calendar,
                       std::optional<std::string> selfId, MeetingHideModel::Roster roster,
                       std::function<void(const std::string&)> onRestore, QWidget* parent = nullptr);

    static std::string title(const HiddenMeeting& meeting);
    static std::optional<std::string> hiddenByText(const HiddenMeeting& meeting,
                                                   const std::optional<std::string>& selfId,
                                                   const MeetingHideModel::Roster& roster);
    static std::string subtitle(const HiddenMeeting& meeting, const ZoneCalendar& calendar,
                                const std::optional<std::string>& selfId,
                                const MeetingHideModel::Roster& roster);

    const MeetingHideModel::HiddenState& state() const { return state_; }

  private:
    void addQuietLine(QVBoxLayout& layout, std::string_view text);
    void addRow(QVBoxLayout& layout, const HiddenMeeting& meeting);

    MeetingHideModel::HiddenState state_;
    ZoneCalendar calendar_;
    std::optional<std::string> selfId_;
    MeetingHideModel::Roster roster_;
    std::function<void(const std::string&)> onRestore_;
};

}  // namespace ruzovired
