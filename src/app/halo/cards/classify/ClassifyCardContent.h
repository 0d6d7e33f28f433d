#pragma once

#include <optional>
#include <string>
#include <vector>

#include "consent/AdhocMeetingType.h"
#include "halo/cards/classify/ClassifyCard.h"

namespace ruzovired {

class ZoneCalendar;

// What the classify card shows of its card at one moment: the title row's time
// line, the tint, the type cells, the deal picker (its list, or why there is
// none), whether Save is enabled and whether the discard question replaces the
// buttons. A plain value derived from the card afresh.
struct ClassifyCardContent {
    enum class DealList { unavailable, deals, none };

    struct TypeCell {
        AdhocMeetingType type = AdhocMeetingType::adhoc;
        std::string label;
        bool selected = false;

        bool operator==(const TypeCell&) const = default;
    };

    struct DealRow {
        RuzoviredDeal deal;
        bool selected = false;

        bool operator==(const DealRow&) const = default;
    };

    static constexpr const char* kTitle = "Classify recording";
    static constexpr const char* kFilterPlaceholder = "Deal or account\u2026";
    static constexpr const char* kDealsUnavailable = "Couldn't load deals";
    static constexpr const char* kNoDeals = "No deals yet \u2014 pick Ad-hoc or link it in Orvik later";
    static constexpr const char* kDiscardQuestion = "Discard this recording?";
    static constexpr const char* kDiscardDetail =
        "The audio is deleted from this computer and Orvik is asked to drop it. "
        "If the upload already "
        "finished, the recording stays in Orvik until you delete it there. This "
        "cannot be undone.";

    // "Call · " and the schedule of the recording; nothing without a start.
    std::optional<std::string> timeLine;
    // The risk tint while the discard question shows.
    bool riskTinted = false;
    std::vector<TypeCell> typeCells;
    bool showsDealPicker = false;
    DealList dealList = DealList::none;
    std::vector<DealRow> dealRows;
    bool showsDiscardQuestion = false;
    bool saveEnabled = false;

    static ClassifyCardContent make(const ClassifyCard& card, const ZoneCalendar& calendar);
    static std::optional<std::string> timeLineFor(const ClassifyCard& card, const ZoneCalendar& calendar);
    // "Internal", "Ad-hoc", "Deal".
    static std::string typeLabel(AdhocMeetingType type);
    // The buttons in reading order: the type cells, the deal rows, then Save,
    // "Keep as ad-hoc" and "Discard recording", or "Discard" and "Keep" under the
    // question.
    std::vector<std::string> buttonTitles() const;
};

}  // namespace ruzovired
