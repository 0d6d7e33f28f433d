/*
 * Checks that the Halo and the model work on one and the same pending card, so that what the Halo
 * writes shows on the card and its observers hear of it.
 */
#include "app/model/ModelTestFixture.h"
#include "halo/HaloModel.h"
#include "halo/cards/classify/ClassifyCard.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelClassify : public ModelTestFixture {
  protected:
    MenuBarModelClassify() { build(); }
};

TEST_F(MenuBarModelClassify, TheHaloReadsAndWritesThePendingCardAndFollowsItsChanges) {
    HaloModel& halo = model->halo();
    EXPECT_FALSE(halo.pendingClassificationCanSave()) << "no pending card";
    // With no card to act on, this must leave no trace: the card set next still starts out
    // untouched and savable.
    halo.setPendingDiscardConfirmShown(true);

    const auto card = std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"});
    model->setPendingClassification(card);
    EXPECT_TRUE(halo.pendingClassificationCanSave());
    EXPECT_TRUE(halo.classifyIsUntouched(*card));

    int changes = 0;
    QObject context;
    halo.observeClassifyCard(*card, &context, [&] { ++changes; });
    halo.setPendingDiscardConfirmShown(true);
    EXPECT_TRUE(card->discardConfirmShown());
    EXPECT_TRUE(halo.classifyDiscardConfirmShown(*card));
    EXPECT_FALSE(halo.classifyIsUntouched(*card));
    EXPECT_FALSE(halo.pendingClassificationCanSave());
    EXPECT_EQ(changes, 1);

    // Clearing takes the card from the model, but the test still owns it, so the rename below
    // reaches the observer and takes the count from 1 to 2.
    halo.clearPendingClassification();
    EXPECT_EQ(model->pendingClassification(), nullptr);
    EXPECT_FALSE(halo.pendingClassificationCanSave());
    card->setName("Sync");
    EXPECT_EQ(changes, 2) << "the observation follows the card itself";
}

}  // namespace
}  // namespace ruzovired::testing
