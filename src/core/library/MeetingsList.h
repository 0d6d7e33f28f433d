#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/LibraryRow.h"

namespace ruzovired {

class ZoneCalendar;

// The meetings list's presentation: recordings grouped into days with their titles, times, quiet
// statuses, detail parts, marks and row menus, and the list's phase. Every function is pure (the
// caller passes `now` and the calendar), reads no clock or store, and is safe on any thread.
class MeetingsList {
  public:
    using Instant = std::chrono::system_clock::time_point;

    static constexpr std::string_view todayHeader = "Today";
    static constexpr std::string_view yesterdayHeader = "Yesterday";
    static constexpr std::string_view undatedHeader = "Undated";
    static constexpr std::string_view noMeetings = "No meetings";
    static constexpr std::string_view recordingLabel = "Recording";
    static constexpr std::string_view processingLabel = "Processing\u2026";
    static constexpr std::string_view couldntSendLabel = "Couldn't send";
    static constexpr std::string_view cantBeSentLabel = "Can't be sent";
    static constexpr std::string_view retryButton = "Retry";
    static constexpr std::string_view retryingButton = "Retrying\u2026";
    static constexpr std::string_view notOnCalendar = "Not on your calendar";
    static constexpr std::string_view startedPrefix = "Started ";
    static constexpr std::string_view rangeDash = " \u2013 ";
    static constexpr std::string_view separator = " \u00b7 ";
    static constexpr std::string_view adhocTitlePrefix = "Call";
    static constexpr std::string_view openInOrvik = "Open in Orvik";
    static constexpr std::string_view hideFromOrvik = "Hide from Orvik";
    static constexpr std::string_view onlyYouSee = "Only you see this meeting";
    static constexpr std::string_view hiddenToast = "Hidden from Orvik";
    static constexpr std::string_view undo = "Undo";
    static constexpr std::string_view couldntHide = "Couldn\u2019t hide that meeting.";
    static constexpr std::string_view playRecording = "Play recording";
    static constexpr std::string_view stopPlayback = "Stop";
    static constexpr std::string_view exportAudio = "Export audio\u2026";
    static constexpr std::string_view deleteTranscript = "Delete transcript\u2026";
    static constexpr std::string_view deleteRecording = "Delete recording\u2026";
    static constexpr std::string_view internalTag = "Internal";
    static constexpr std::string_view syncingTitle = "Syncing your meetings\u2026";
    static constexpr std::string_view offlineLabel = "Offline";
    static constexpr std::string_view openArrow = "\u2197";

    // The quiet status beside a row's title.
    struct Status {
        enum class Kind { couldntSend, recording, processing };
        Kind kind = Kind::processing;
        // Only for couldntSend: the row's reason line (empty without one) and whether the
        // recording may be sent again.
        std::string reason{};
        bool canRetry = true;

        static Status recording() { return {.kind = Kind::recording}; }
        static Status processing() { return {.kind = Kind::processing}; }
        static Status couldntSend(std::string reason, bool canRetry) {
            return {.kind = Kind::couldntSend, .reason = std::move(reason), .canRetry = canRetry};
        }
        std::string_view label() const;
        bool operator==(const Status&) const = default;
    };

    // The pieces of a row's detail line.
    struct CompanyPart {
        std::string name;
        bool operator==(const CompanyPart&) const = default;
    };
    struct DealPart {
        std::string name;
        std::optional<std::string> stage{};
        bool operator==(const DealPart&) const = default;
    };
    struct NotePart {
        std::string text;
        bool operator==(const NotePart&) const = default;
    };
    struct CalendarPart {
        std::string name;
        std::optional<std::string> colorHex{};
        bool onlyMe = false;
        bool operator==(const CalendarPart&) const = default;
    };
    struct InternalTagPart {
        bool operator==(const InternalTagPart&) const = default;
    };
    using DetailPart = std::variant<Status, CompanyPart, DealPart, NotePart, CalendarPart, InternalTagPart>;

    // A company's initial on one of the six tile tints.
    struct Initials {
        std::string letter;
        int rampIndex = 0;

        bool operator==(const Initials&) const = default;
    };
    // The company's logo, shown as its initials while no image is at hand.
    struct Logo {
        std::string url;
        Initials fallback;

        bool operator==(const Logo&) const = default;
    };
    // An internal meeting: the brand mark.
    struct Orvik {
        bool operator==(const Orvik&) const = default;
    };
    // No company known: a telephone.
    struct Call {
        bool operator==(const Call&) const = default;
    };
    using Mark = std::variant<Logo, Initials, Orvik, Call>;

    // One item of a row's more-menu.
    struct MenuItem {
        enum class Kind {
            openInOrvik,
            hideFromOrvik,
            play,
            stop,
            exportAudio,
            deleteTranscript,
            divider,
            size,
            deleteRecording
        };
        Kind kind = Kind::divider;
        std::string title{};
        std::optional<std::string> accessory{};
        bool isEnabled = true;
        bool isDestructive = false;

        bool operator==(const MenuItem&) const = default;
    };

    // One recording as a list row.
    struct Entry {
        LibraryRow row;
        std::string title;
        std::string timeText;
        std::optional<Status> status;
        std::vector<DetailPart> detail;
        std::optional<std::string> todoText;

        const Uuid& id() const { return row.id; }
        bool operator==(const Entry&) const = default;
    };

    // One day's section, newest entries first; `date` is absent for the undated section.
    struct Day {
        std::optional<Instant> date;
        std::string title;
        std::optional<std::string> dateText;
        std::vector<Entry> entries;

        // "undated", or the day start's seconds since 1970 in the shortest decimal form that reads
        // back to the same number, keeping ".0" on a whole number ("1759968000.0").
        std::string id() const;
        bool operator==(const Day&) const = default;
    };

    // The list's mood: offline (with how fresh the names are), normal, or the first sync.
    struct Phase {
        enum class Kind { offline, normal, firstSync };
        Kind kind = Kind::normal;
        std::optional<std::string> asOf{};

        static Phase offline(std::optional<std::string> asOf) {
            return {.kind = Kind::offline, .asOf = std::move(asOf)};
        }
        static Phase normal() { return {}; }
        static Phase firstSync() { return {.kind = Kind::firstSync}; }
        bool operator==(const Phase&) const = default;
    };

    // Days newest first; a Today section whenever there is a row; undated rows last, in input order.
    static std::vector<Day> sections(const std::vector<LibraryRow>& rows, Instant now,
                                     const ZoneCalendar& calendar);
    static Entry entry(const LibraryRow& row, const ZoneCalendar& calendar);
    static std::string title(const LibraryRow& row, const ZoneCalendar& calendar);
    static std::string stripCompanyPrefix(std::string_view title,
                                          const std::optional<std::string>& companyName);
    static std::string timeText(const LibraryRow& row, const ZoneCalendar& calendar);
    // "1:30 PM" without an end; "1:30 – 2:30 PM" when both share AM or PM, else
    // "11:30 AM – 12:30 PM"; in the calendar's zone.
    static std::string timeRange(Instant start, const std::optional<Instant>& end,
                                 const ZoneCalendar& calendar);
    static std::optional<Status> quietStatus(const LibraryRow& row);
    static std::string sizeOnThisMac(std::string_view size);
    // The web application's page of a meeting; the id is percent-encoded as one query value.
    static std::string orvikPath(std::string_view meetingId);

    static std::vector<DetailPart> detail(const LibraryRow& row);
    static Mark mark(const LibraryRow& row);
    // A hash of the text's UTF-16 code units (h = h * 31 + u, wrapping at 2^32), modulo 6.
    static int identityRampIndex(std::string_view seed);
    static std::optional<std::string> todoText(const std::optional<std::int64_t>& followUps);
    static std::vector<MenuItem> menuItems(const LibraryRow& row, bool isPlaying);

    static Phase phase(const std::vector<LibraryRow>& rows, bool everPolled, bool isOffline, Instant now,
                       const ZoneCalendar& calendar);
    static std::optional<std::string> asOfText(const std::vector<LibraryRow>& rows, Instant now,
                                               const ZoneCalendar& calendar);
    static std::string offlineText(const std::optional<std::string>& asOf);

  private:
    struct Header {
        std::string title;
        std::optional<std::string> dateText;
    };
    static Header header(Instant day, Instant today, const ZoneCalendar& calendar);
};

}  // namespace ruzovired
