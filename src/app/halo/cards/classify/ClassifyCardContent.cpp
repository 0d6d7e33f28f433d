/*
 * Derives what the classify card displays from the state of a ClassifyCard. make reads the card
 * once and fills a plain value, which keeps no link to the card, so it must be made again after a
 * change. buttonTitles works on that value alone.
 */
#include "halo/cards/classify/ClassifyCardContent.h"

#include "halo/cards/shared/HaloCardText.h"

namespace ruzovired {

std::string ClassifyCardContent::typeLabel(AdhocMeetingType type) {
    switch (type) {
        case AdhocMeetingType::internalMeeting:
            return "Internal";
        case AdhocMeetingType::deal:
            return "Deal";
        // Ad-hoc shares the final return, so the function also returns a label for a value outside
        // the enumerators.
        case AdhocMeetingType::adhoc:
            break;
    }
    return "Ad-hoc";
}

std::optional<std::string> ClassifyCardContent::timeLineFor(const ClassifyCard& card,
                                                            const ZoneCalendar& calendar) {
    const auto schedule = HaloCardText::schedule(card.recordedAt(), card.stoppedAt(), calendar);
    if (!schedule) {
        return std::nullopt;
    }
    return "Call \u00B7 " + *schedule;
}

ClassifyCardContent ClassifyCardContent::make(const ClassifyCard& card, const ZoneCalendar& calendar) {
    ClassifyCardContent content;
    content.timeLine = timeLineFor(card, calendar);
    content.riskTinted = card.discardConfirmShown();
    // This order is the order of the cells on the card.
    for (const auto type :
         {AdhocMeetingType::internalMeeting, AdhocMeetingType::adhoc, AdhocMeetingType::deal}) {
        content.typeCells.push_back({type, typeLabel(type), card.selectedType() == type});
    }
    content.showsDealPicker = card.selectedType() == AdhocMeetingType::deal;
    if (content.showsDealPicker) {
        const auto filtered = card.filteredDeals();
        // A failed load wins over deals that are still in the card. When neither branch applies,
        // the list stays at none, which covers both an empty deal list and a filter without a
        // match.
        if (card.dealsUnavailable()) {
            content.dealList = DealList::unavailable;
        } else if (!filtered.empty()) {
            content.dealList = DealList::deals;
            for (const auto& deal : filtered) {
                // Compared by id, so the pick stays marked when a reloaded deal differs in its
                // other fields.
                const bool selected = card.selectedDeal() && card.selectedDeal()->id == deal.id;
                content.dealRows.push_back({deal, selected});
            }
        }
    }
    content.showsDiscardQuestion = card.discardConfirmShown();
    content.saveEnabled = card.canSave();
    return content;
}

// Lists Save whether or not it is enabled; saveEnabled is not consulted.
std::vector<std::string> ClassifyCardContent::buttonTitles() const {
    std::vector<std::string> titles;
    for (const auto& cell : typeCells) {
        titles.push_back(cell.label);
    }
    for (const auto& row : dealRows) {
        titles.push_back(row.deal.name);
    }
    if (showsDiscardQuestion) {
        titles.insert(titles.end(), {"Discard", "Keep"});
    } else {
        titles.insert(titles.end(), {"Save", "Keep as ad-hoc", "Discard recording"});
    }
    return titles;
}

}  // namespace ruzovired
