#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include <QtCore/QObject>

#include "library/LibraryRow.h"
#include "meetings/hidden/HiddenMeeting.h"

namespace ruzovired {

class MeetingHiding;

// Meetings hidden from the workspace's lists: which external ids this model hid, the last hide (for
// its banner and Undo), the hidden-meetings list as last loaded and one error line. Every member is
// used on the main thread; each operation asks the provider for a client there, runs the blocking
// call on a worker and applies the outcome back on the main thread. Operations never throw and may
// overlap: the last to finish wins. `changed` follows every write of the published state.
class MeetingHideModel : public QObject {
    Q_OBJECT

  public:
    using ClientSource = std::function<std::shared_ptr<const MeetingHiding>()>;
    using SelfUserId = std::function<std::optional<std::string>()>;
    using Roster = std::map<std::string, std::string>;

    static constexpr std::string_view couldntRestore = "Couldn\u2019t restore that meeting.";
    static constexpr std::string_view hiddenByYou = "Hidden by you";
    static constexpr std::string_view hiddenByPrefix = "Hidden by ";
    static constexpr std::string_view hiddenByTeammate = "Hidden by a teammate";

    // The last successful hide, as long as it can be taken back.
    struct Notice {
        std::string externalId;
        std::string meetingId;
        bool operator==(const Notice&) const = default;
    };

    // The hidden-meetings list as last loaded.
    struct HiddenState {
        enum class Kind { list, idle, loading, failed };
        Kind kind = Kind::idle;
        std::vector<HiddenMeeting> meetings{};

        static HiddenState listOf(std::vector<HiddenMeeting> meetings) {
            return {Kind::list, std::move(meetings)};
        }
        bool operator==(const HiddenState&) const = default;
    };

    MeetingHideModel(ClientSource client, SelfUserId selfUserId, Roster roster = {},
                     QObject* parent = nullptr);
    ~MeetingHideModel() override;

    // The rows in their order without those of meetings hidden through this model.
    std::vector<LibraryRow> visible(const std::vector<LibraryRow>& rows) const;
    void hide(const std::string& externalId);
    // Takes back the hide the notice names.
    void undo();
    void loadHidden();
    // Takes back one hide of the hidden list; a meeting this model hid comes back into the list.
    void restore(const std::string& meetingId);

    static std::string hiddenByText(const std::string& hiddenById, const std::optional<std::string>& selfId,
                                    const Roster& roster);

    const std::set<std::string>& hiddenExternalIds() const { return hiddenExternalIds_; }
    const std::optional<Notice>& notice() const { return notice_; }
    const std::optional<std::string>& errorLine() const { return errorLine_; }
    const HiddenState& hidden() const { return hidden_; }
    const Roster& roster() const { return roster_; }
    std::optional<std::string> selfUserId() const { return selfUserId_ ? selfUserId_() : std::nullopt; }

    // The owner's writes (Dismiss clears the notice).
    void setNotice(std::optional<Notice> notice);
    void setErrorLine(std::optional<std::string> line);

  signals:
    void changed();

  private:
    template <typename Result>
    using Outcome = std::variant<Result, std::exception_ptr>;

    template <typename Result>
    void ask(std::shared_ptr<const MeetingHiding> client,
             std::function<Result(const MeetingHiding&, std::stop_token)> call,
             std::function<void(MeetingHideModel&, Outcome<Result>)> apply);
    std::shared_ptr<const MeetingHiding> currentClient() const;
    void applyHide(const std::string& externalId, Outcome<std::string> outcome);

    ClientSource client_;
    SelfUserId selfUserId_;
    Roster roster_;
    std::set<std::string> hiddenExternalIds_;
    // The receipts of this model's own hides: server meeting id to external id.
    std::map<std::string, std::string> ownHides_;
    std::optional<Notice> notice_;
    std::optional<std::string> errorLine_;
    HiddenState hidden_;
    std::stop_source stop_;
};

}  // namespace ruzovired
