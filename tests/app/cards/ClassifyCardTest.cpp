/*
 * Checks the classify card's model without any widget: when it can be saved, when it counts as
 * untouched, how deals are filtered and when it notifies. The tables build a card from a set of
 * fields, or start from the defaults, and compare its answers. The first test pins the order of
 * `structuralLines`, and later tests index into that order, so a new line in the middle would
 * shift their indexes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halo/cards/classify/ClassifyCard.h"

namespace ruzovired {
namespace {

RuzoviredDeal classifyDeal(std::string id, std::string name,
                           std::optional<std::string> account = std::nullopt) {
    return RuzoviredDeal{std::move(id), std::move(name), std::move(account), std::nullopt};
}

std::vector<std::string> classifyDealNames(const std::vector<RuzoviredDeal>& deals) {
    std::vector<std::string> names;
    for (const auto& deal : deals) {
        names.push_back(deal.name);
    }
    return names;
}

// Repeats the whole piece, so a multi-byte character stays intact; zero times gives an empty
// string.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(ClassifyCardModel, AFreshCardIsUntouchedSavableAndDescribedBySevenExactLines) {
    ClassifyCard card({.externalId = "adhoc-1"});
    EXPECT_TRUE(card.isUntouched());
    EXPECT_TRUE(card.canSave());
    EXPECT_EQ(
        card.structuralLines(),
        (std::vector<std::string>{"name: ", "type: adhoc", "deal-picker: false", "deals: 0",
                                  "selected-deal: (none)", "deals-unavailable: false", "can-save: true"}));
}

struct ClassifyNameCase {
    const char* label;
    std::string name;
    bool savable;
};

// The limit is 512 units inclusive, counted after trimming. The 256 characters outside the basic
// plane take two units each, 512 in all, and pass although they are 1024 bytes of UTF-8; one more
// "a" makes 513 and fails. A blank inside is kept, so 256 + 1 + 256 = 513 fails too. A name of
// spaces trims to nothing, which can be saved.
TEST(ClassifyCardModel, TheNameLimitCountsUtf16UnitsOfTheTrimmedName) {
    const std::string nonBmp = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    const std::vector<ClassifyNameCase> cases = {
        {"512 units", repeated("a", 512), true},
        {"513 units", repeated("a", 513), false},
        {"blanks and line breaks around 512 units", " \n\t" + repeated("a", 512) + " \r\n", true},
        {"256 characters outside the basic plane", repeated(nonBmp, 256), true},
        {"one more unit after them", repeated(nonBmp, 256) + "a", false},
        {"blanks inside count", repeated("a", 256) + " " + repeated("a", 256), false},
        {"only spaces", "   ", true},
    };
    for (const auto& each : cases) {
        ClassifyCard card({.externalId = "adhoc-1", .name = each.name});
        EXPECT_EQ(card.canSave(), each.savable) << each.label;
        // The can-save line is the last one and has to agree with `canSave`.
        EXPECT_EQ(card.structuralLines().back(), each.savable ? "can-save: true" : "can-save: false")
            << each.label;
    }
}

// `untouched` and `savable` are separate answers: a card may be changed and savable, or changed
// and blocked.
struct ClassifyStateCase {
    const char* label;
    ClassifyCard::Fields fields;
    bool untouched;
    bool savable;
};

// Untouched looks at the name, the type and the discard question, while deals, pick, filter and
// the unavailable flag leave it alone. The name is compared raw here, so a single space counts as
// a change although it trims to nothing. Saving is blocked by the deal type without a pick and by
// the open discard question; a pick isn't checked against the list, so "d-1" counts when just
// "d-2" is listed.
TEST(ClassifyCardModel, UntouchedAndSavableFollowTheNameTypeDealAndDiscardQuestion) {
    const auto deal = classifyDeal("d-1", "Renewal");
    const std::vector<ClassifyStateCase> cases = {
        {"a single space", {.name = " "}, false, true},
        {"internal", {.selectedType = AdhocMeetingType::internalMeeting}, false, true},
        {"deal without a pick", {.selectedType = AdhocMeetingType::deal}, false, false},
        {"deal with a pick", {.selectedType = AdhocMeetingType::deal, .selectedDeal = deal}, false, true},
        {"a pick outside the list still counts",
         {.selectedType = AdhocMeetingType::deal,
          .deals = {classifyDeal("d-2", "Other")},
          .selectedDeal = deal},
         false,
         true},
        {"internal keeps an earlier pick",
         {.selectedType = AdhocMeetingType::internalMeeting, .selectedDeal = deal},
         false,
         true},
        {"the discard question", {.discardConfirmShown = true}, false, false},
        {"deals, a pick and a filter leave it untouched",
         {.deals = {deal}, .selectedDeal = deal, .dealFilter = "x", .dealsUnavailable = true},
         true,
         true},
    };
    for (const auto& each : cases) {
        ClassifyCard card(each.fields);
        EXPECT_EQ(card.isUntouched(), each.untouched) << each.label;
        EXPECT_EQ(card.canSave(), each.savable) << each.label;
    }
}

struct ClassifyFilterCase {
    const char* label;
    std::string filter;
    std::vector<std::string> kept;
};

// Case is folded beyond ASCII, so "CAFÉ" finds "Café deal", but é and e stay different letters.
// With "e", "Café deal" is kept for the plain e in "deal", and "Résumé" drops out because neither
// it nor "Zürich AG" has one. A space finds "Pilot" and "Résumé" through their accounts.
TEST(ClassifyCardModel, TheFilterKeepsNamesOrAccountsContainingItIgnoringCaseButNotAccents) {
    const std::vector<RuzoviredDeal> deals = {
        classifyDeal("1", "ACME renewal"),        classifyDeal("2", "Pilot", "Acme Inc"),
        classifyDeal("3", "Expansion"),           classifyDeal("4", "Café deal"),
        classifyDeal("5", "Résumé", "Zürich AG"),
    };
    const std::vector<ClassifyFilterCase> cases = {
        {"empty", "", {"ACME renewal", "Pilot", "Expansion", "Café deal", "Résumé"}},
        {"acme", "acme", {"ACME renewal", "Pilot"}},
        {"an accent is a letter of its own", "cafe", {}},
        {"the accented form", "CAFÉ", {"Café deal"}},
        {"e misses é", "e", {"ACME renewal", "Pilot", "Expansion", "Café deal"}},
        {"spaces count", " ", {"ACME renewal", "Pilot", "Café deal", "Résumé"}},
        {"the account when the name misses", "zürich", {"Résumé"}},
        {"nothing", "zzz", {}},
    };
    for (const auto& each : cases) {
        ClassifyCard card({.deals = deals, .dealFilter = each.filter});
        EXPECT_EQ(classifyDealNames(card.filteredDeals()), each.kept) << each.label;
        // The fourth line counts the deals left after filtering: "cafe" gives "deals: 0" though
        // the card holds five.
        EXPECT_EQ(card.structuralLines()[3], "deals: " + std::to_string(each.kept.size())) << each.label;
    }
}

TEST(ClassifyCardModel, TheLinesShowTheRawNameThePickerThePickAndAnUnavailableList) {
    ClassifyCard card({.name = " Line\nbreak ",
                       .selectedType = AdhocMeetingType::deal,
                       .deals = {classifyDeal("1", "Renewal")},
                       .dealsUnavailable = true});
    // The name appears untrimmed and with its line break, unlike in the length check. Saving is
    // off because the type is a deal and nothing is picked.
    EXPECT_EQ(
        card.structuralLines(),
        (std::vector<std::string>{"name:  Line\nbreak ", "type: deal", "deal-picker: true", "deals: 1",
                                  "selected-deal: (none)", "deals-unavailable: true", "can-save: false"}));
    // The pick outlives the change to the internal type: the picker closes, yet the selected deal
    // is still listed. Saving works again because that type asks for no deal.
    card.setSelectedDeal(classifyDeal("1", "Renewal"));
    card.setSelectedType(AdhocMeetingType::internalMeeting);
    EXPECT_EQ(card.structuralLines()[1], "type: internal");
    EXPECT_EQ(card.structuralLines()[2], "deal-picker: false");
    EXPECT_EQ(card.structuralLines()[4], "selected-deal: Renewal");
    EXPECT_EQ(card.structuralLines()[6], "can-save: true");
}

TEST(ClassifyCardModel, EveryAssignmentNotifiesOnceWithTheNewValueAlreadyStored) {
    ClassifyCard card({.externalId = "adhoc-7"});
    std::vector<std::string> seen;
    // The slot reads the card while the signal is being sent, so it sees "Sync" only if the setter
    // stores the value first.
    QObject::connect(&card, &ClassifyCard::changed, [&] { seen.push_back(card.structuralLines()[0]); });
    card.setName("Sync");
    card.setName("Sync");
    ASSERT_EQ(seen, (std::vector<std::string>{"name: Sync", "name: Sync"})) << "an equal value notifies too";

    int count = 0;
    // The earlier connection stays in place and goes on filling `seen`, but this part looks at
    // `count` alone.
    QObject::connect(&card, &ClassifyCard::changed, [&] { ++count; });
    card.setSelectedType(AdhocMeetingType::deal);
    card.setDeals({classifyDeal("1", "Renewal")});
    card.setSelectedDeal(std::nullopt);
    card.setDealFilter("re");
    card.setDealsUnavailable(false);
    card.setDiscardConfirmShown(true);
    // Six setters give six signals, including the two that write what the card already holds: no
    // selected deal, and a list that isn't unavailable.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(card.externalId(), "adhoc-7");
    EXPECT_TRUE(card.discardConfirmShown());
}

}  // namespace
}  // namespace ruzovired
