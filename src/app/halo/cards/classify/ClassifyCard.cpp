/*
 * Holds the editable state of a pending classification and answers questions derived from it. The
 * setters go through assign, which stores the value and then emits changed; filteredDeals, canSave
 * and the other readers compute from the fields on each call, so there is no cached result to keep
 * in step. Setters do not adjust one another's fields: changing the type, for example, leaves the
 * picked deal in place.
 */
#include "halo/cards/classify/ClassifyCard.h"

#include <algorithm>
#include <utility>

#include <QtCore/QString>

#include "support/Text.h"

namespace ruzovired {

namespace {

bool classifyContains(const std::string& text, const QString& filter) {
    return QString::fromStdString(text).contains(filter, Qt::CaseInsensitive);
}

const char* classifyFlag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

ClassifyCard::ClassifyCard(Fields fields, QObject* parent) : QObject(parent), fields_(std::move(fields)) {}

// The value is stored before the signal, as directly connected listeners run inside emit and read
// the new state there. It arrives as its own copy, so a caller may pass a deal taken from this
// card's own list.
template <typename T>
void ClassifyCard::assign(T& field, T value) {
    field = std::move(value);
    emit changed();
}

void ClassifyCard::setName(std::string value) {
    assign(fields_.name, std::move(value));
}
void ClassifyCard::setSelectedType(AdhocMeetingType value) {
    assign(fields_.selectedType, value);
}
void ClassifyCard::setDeals(std::vector<RuzoviredDeal> value) {
    assign(fields_.deals, std::move(value));
}
void ClassifyCard::setSelectedDeal(std::optional<RuzoviredDeal> value) {
    assign(fields_.selectedDeal, std::move(value));
}
void ClassifyCard::setDealFilter(std::string value) {
    assign(fields_.dealFilter, std::move(value));
}
void ClassifyCard::setDealsUnavailable(bool value) {
    assign(fields_.dealsUnavailable, value);
}
void ClassifyCard::setDiscardConfirmShown(bool value) {
    assign(fields_.discardConfirmShown, value);
}

// A deal filter, a loaded deal list or a picked deal does not count as a touch.
bool ClassifyCard::isUntouched() const {
    return fields_.name.empty() && fields_.selectedType == AdhocMeetingType::adhoc &&
           !fields_.discardConfirmShown;
}

std::vector<RuzoviredDeal> ClassifyCard::filteredDeals() const {
    if (fields_.dealFilter.empty()) {
        return fields_.deals;
    }
    const QString filter = QString::fromStdString(fields_.dealFilter);
    std::vector<RuzoviredDeal> kept;
    // Keeps the list's order. A deal named "Renewal" with the account "Acme" stays for the filter
    // "acm"; a deal without an account is judged by its name alone.
    std::copy_if(fields_.deals.begin(), fields_.deals.end(), std::back_inserter(kept),
                 [&](const RuzoviredDeal& deal) {
                     return classifyContains(deal.name, filter) ||
                            (deal.accountName && classifyContains(*deal.accountName, filter));
                 });
    return kept;
}

bool ClassifyCard::canSave() const {
    if (fields_.discardConfirmShown) {
        return false;
    }
    // Counted on the QString, not the UTF-8 bytes: 512 units pass, 513 do not, and a character
    // outside the basic plane counts as two. Spaces at the ends are free, and an empty name
    // passes.
    if (QString::fromStdString(trimWhitespace(fields_.name)).size() > kNameLimit) {
        return false;
    }
    // Only the presence of a pick matters, not whether the current filter still lists it.
    if (fields_.selectedType == AdhocMeetingType::deal) {
        return fields_.selectedDeal.has_value();
    }
    return true;
}

std::vector<std::string> ClassifyCard::structuralLines() const {
    // The deals line counts the filtered list, even while the picker is not in use.
    const bool dealPicker = fields_.selectedType == AdhocMeetingType::deal;
    return {
        "name: " + fields_.name,
        "type: " + std::string(wire(fields_.selectedType)),
        std::string("deal-picker: ") + classifyFlag(dealPicker),
        "deals: " + std::to_string(filteredDeals().size()),
        "selected-deal: " + (fields_.selectedDeal ? fields_.selectedDeal->name : std::string("(none)")),
        std::string("deals-unavailable: ") + classifyFlag(fields_.dealsUnavailable),
        std::string("can-save: ") + classifyFlag(canSave()),
    };
}

}  // namespace ruzovired
