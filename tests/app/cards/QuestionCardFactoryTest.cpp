/*
 * Asks the card factory for four question surfaces by kind and checks the concrete class of each
 * card that comes back, without presenting any of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halo/cards/HaloCardViewFactory.h"
#include "halo/cards/checklist/HaloChecklistView.h"
#include "halo/cards/classify/ClassifyCardView.h"
#include "halo/cards/permission/HaloPermissionView.h"
#include "halo/cards/stuck/HaloStuckView.h"

namespace ruzovired {
namespace {

struct QuestionFactoryCase {
    const char* label;
    HaloRootKind kind;
    // The cast yields null for a card of another class, or for no card at all, and that pointer
    // turns into false. A wrong or absent card therefore fails the expectation under its label
    // instead of crashing.
    std::function<bool(HaloCard*)> isItsView;
};

TEST(QuestionCardFactory, TheClassifyStuckPermissionAndChecklistSurfacesGetTheirViews) {
    HaloCardViewFactory factory(HaloCardEnvironment{{}, *ZoneCalendar::named("UTC"), {}, nullptr});
    const std::vector<QuestionFactoryCase> cases = {
        {"classify", HaloRootKind::classify,
         [](HaloCard* card) { return dynamic_cast<ClassifyCardView*>(card); }},
        {"stuck", HaloRootKind::stuck, [](HaloCard* card) { return dynamic_cast<HaloStuckView*>(card); }},
        {"permission", HaloRootKind::permission,
         [](HaloCard* card) { return dynamic_cast<HaloPermissionView*>(card); }},
        {"checklist", HaloRootKind::checklist,
         [](HaloCard* card) { return dynamic_cast<HaloChecklistView*>(card); }},
    };
    for (const auto& each : cases) {
        const auto card = factory.make(each.kind);
        EXPECT_TRUE(each.isItsView(card.get())) << each.label;
    }
}

}  // namespace
}  // namespace ruzovired
