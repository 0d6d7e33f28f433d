/*
 * Checks how consent answers are read and written when the store behind them refuses a write. A
 * refused skip is held in memory and read ahead of the stored answer, whereas a refused record is
 * dropped. The fixture's store starts with a record for m-1, and refuseWrites turns the refusal on
 * and off.
 */
#include <gtest/gtest.h>

#include "consent/doubles/InMemoryConsentStore.h"
#include "model/decisions/ConsentDecisions.h"

namespace ruzovired {
namespace {

const ConsentDecision::Instant decisionsAt{std::chrono::seconds(1'800'000'000)};

// The default id is that of the stored answer, so an answer made without an id competes with it.
ConsentDecision decisionsAnswer(ConsentOutcome outcome, const std::string& id = "m-1") {
    return ConsentDecision(id, outcome, std::nullopt, decisionsAt, 3);
}

class ConsentDecisionsTest : public ::testing::Test {
  protected:
    std::shared_ptr<InMemoryConsentStore> file =
        std::make_shared<InMemoryConsentStore>(std::vector{decisionsAnswer(ConsentOutcome::record)});
    ConsentDecisions decisions{file};
};

TEST_F(ConsentDecisionsTest, ASkipThatCouldNotBeSavedIsReadBeforeTheStoredAnswer) {
    file->refuseWrites = true;
    EXPECT_FALSE(decisions.trySave(decisionsAnswer(ConsentOutcome::skip)));
    EXPECT_EQ(decisions.decision("m-1")->outcome, ConsentOutcome::skip);
    // The file still says record, which is what decision() would return if the held skip were not
    // read first.
    EXPECT_EQ(file->decision("m-1")->outcome, ConsentOutcome::record);
}

TEST_F(ConsentDecisionsTest, ARecordThatCouldNotBeSavedIsForgotten) {
    file->refuseWrites = true;
    // m-2 has no stored answer, so a dropped record reads as no decision. For m-1 the stored
    // record would be read and hide the difference.
    EXPECT_FALSE(decisions.trySave(decisionsAnswer(ConsentOutcome::record, "m-2")));
    EXPECT_FALSE(decisions.decision("m-2"));
    EXPECT_ANY_THROW(decisions.save(decisionsAnswer(ConsentOutcome::record, "m-2")))
        << "save itself reports it";
}

TEST_F(ConsentDecisionsTest, TheHeldSkipEndsWithTheNextChangeThatTheStoreTakes) {
    const struct {
        const char* name;
        std::function<bool(ConsentDecisions&)> change;
        std::optional<ConsentOutcome> after;
        // False for a change that does not write to the refusing store: setStore() replaces it, so
        // there is no refusal to try.
        bool refusable = true;
    } cases[] = {
        {"a later save",
         [](ConsentDecisions& d) { return d.trySave(decisionsAnswer(ConsentOutcome::record)); },
         ConsentOutcome::record},
        {"a forget", [](ConsentDecisions& d) { return d.tryForget("m-1"); }, std::nullopt},
        {"another store",
         [](ConsentDecisions& d) {
             d.setStore(std::make_shared<InMemoryConsentStore>());
             return true;
         },
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store for each case, so the save or forget of one does not reach the next.
        auto store =
            std::make_shared<InMemoryConsentStore>(std::vector{decisionsAnswer(ConsentOutcome::record)});
        ConsentDecisions held(store);
        store->refuseWrites = true;
        held.trySave(decisionsAnswer(ConsentOutcome::skip));
        if (c.refusable) {
            EXPECT_FALSE(c.change(held)) << "refused while the store refuses";
            // A change that fails must not let go of the skip, or the stored record would count
            // again.
            EXPECT_EQ(held.decision("m-1")->outcome, ConsentOutcome::skip);
        }
        store->refuseWrites = false;

        EXPECT_TRUE(c.change(held));

        const auto read = held.decision("m-1");
        // Without the held skip the store shows through: record after the save, nothing after the
        // forget or from the new empty store.
        EXPECT_EQ(read ? std::optional(read->outcome) : std::nullopt, c.after);
    }
}

TEST_F(ConsentDecisionsTest, WithoutAStoreNothingIsKeptOrRead) {
    ConsentDecisions none;
    EXPECT_FALSE(none.hasStore());
    // True although nothing is stored: the skip does not count as refused, so it is not held and
    // the read below finds nothing.
    EXPECT_TRUE(none.trySave(decisionsAnswer(ConsentOutcome::skip)));
    EXPECT_FALSE(none.decision("m-1"));
}

}  // namespace
}  // namespace ruzovired
