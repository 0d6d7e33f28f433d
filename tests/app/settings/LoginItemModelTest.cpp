/*
 * Checks how LoginItemModel turns the status and the refusals of a login item into isEnabled() and
 * errorText(), and that SnapshotLoginItem answers with the status last asked of it. The model
 * tests keep hold of the State that their scripted item uses, so they can change what the system
 * reports between calls and count the requests. Taken together they show that isEnabled() follows
 * the reported status, while an error lasts until a request succeeds or the item is found enabled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/login/LoginItemModel.h"
#include "settings/scenes/SnapshotLoginItem.h"

namespace ruzovired {
namespace {

using LoginState = ScriptedLoginItem::State;

// The model owns the item, but the State stays shared with the caller, who can go on scripting it
// and reading its counters.
std::unique_ptr<LoginItemModel> loginModelOver(const std::shared_ptr<LoginState>& state) {
    return std::make_unique<LoginItemModel>(std::make_unique<ScriptedLoginItem>(state));
}

// The name becomes part of the test's name, where googletest accepts only letters, digits and
// underscores, so it cannot hold spaces as the other tables' names do.
struct StatusCase {
    const char* name;
    LoginItemStatus status;
    bool enabled;
};

class LoginItemModelStatusTest : public ::testing::TestWithParam<StatusCase> {};

// Only the enabled status turns the model on; notFound counts as off just like notRegistered.
// Building a model must not change the system, hence no calls in either direction.
TEST_P(LoginItemModelStatusTest, aNewModelShowsTheSystemStatusWithoutRegisteringAnything) {
    auto state = std::make_shared<LoginState>();
    state->status = GetParam().status;
    const auto model = loginModelOver(state);

    EXPECT_EQ(model->isEnabled(), GetParam().enabled);
    EXPECT_FALSE(model->errorText());
    EXPECT_EQ(state->registerCalls + state->unregisterCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, LoginItemModelStatusTest,
                         ::testing::Values(StatusCase{"enabled", LoginItemStatus::enabled, true},
                                           StatusCase{"notRegistered", LoginItemStatus::notRegistered, false},
                                           StatusCase{"notFound", LoginItemStatus::notFound, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The error belongs to the last request and not to the status. The first request is refused and
// leaves its text. The second succeeds and clears it, though the item is still reported as off.
TEST(LoginItemModel, aSuccessfulRegistrationClearsTheErrorEvenWhenTheSystemStillReportsItOff) {
    auto state = std::make_shared<LoginState>();
    state->refusal = "Operation not permitted";
    const auto model = loginModelOver(state);
    model->setEnabled(true);
    ASSERT_EQ(model->errorText(), "Operation not permitted");

    state->refusal.reset();
    state->statusAfterRegister = LoginItemStatus::notRegistered;
    model->setEnabled(true);

    EXPECT_FALSE(model->errorText());
    EXPECT_FALSE(model->isEnabled());
}

// A refresh that finds the item still off has nothing to say about the refusal, so the text stays.
// The next test shows the case in which a refresh does clear it.
TEST(LoginItemModel, aRefusedRegistrationKeepsItsTextAcrossLaterRefreshes) {
    auto state = std::make_shared<LoginState>();
    state->refusal = "Permission denied";
    const auto model = loginModelOver(state);

    model->setEnabled(true);
    model->refresh();

    EXPECT_EQ(model->errorText(), "Permission denied");
    EXPECT_FALSE(model->isEnabled());
}

TEST(LoginItemModel, aRefusedUnregisterOfAnEnabledItemIsClearedByTheRefreshThatFindsItEnabled) {
    auto state = std::make_shared<LoginState>();
    state->status = LoginItemStatus::enabled;
    const auto model = loginModelOver(state);
    // Set after the model is built from an enabled item, so that only the unregister is refused.
    state->refusal = "Read-only file system";
    int changes = 0;
    // Connected late, so that the count covers setEnabled(false) alone. The refusal and the
    // refresh that clears it must come out as one signal.
    QObject::connect(model.get(), &LoginItemModel::changed, [&changes] { ++changes; });

    model->setEnabled(false);

    EXPECT_EQ(state->unregisterCalls, 1);
    EXPECT_FALSE(model->errorText());
    EXPECT_TRUE(model->isEnabled());
    EXPECT_EQ(changes, 1);
}

TEST(LoginItemModel, turningOnAnItemAlreadyEnabledStillRegisters) {
    auto state = std::make_shared<LoginState>();
    const auto model = loginModelOver(state);
    // Changed after the model was built, so the model has not read it yet. The request must go to
    // the system whatever the model or the system already says.
    state->status = LoginItemStatus::enabled;

    model->setEnabled(true);

    EXPECT_EQ(state->registerCalls, 1);
    EXPECT_TRUE(model->isEnabled());
}

// Each request overrides the status before it, whatever the start. For example, notFound followed
// by a register gives enabled, and a register followed by an unregister ends at notRegistered.
TEST(SnapshotLoginItem, keepsTheStatusItWasLastAskedFor) {
    enum class Ask { enable, disable };
    struct Case {
        const char* name;
        LoginItemStatus start;
        std::vector<Ask> asks;
        LoginItemStatus status;
    };
    const std::vector<Case> cases{
        {"untouched keeps the scene's status", LoginItemStatus::notFound, {}, LoginItemStatus::notFound},
        {"registering enables", LoginItemStatus::notRegistered, {Ask::enable}, LoginItemStatus::enabled},
        {"registering a missing entry enables",
         LoginItemStatus::notFound,
         {Ask::enable},
         LoginItemStatus::enabled},
        {"unregistering removes", LoginItemStatus::enabled, {Ask::disable}, LoginItemStatus::notRegistered},
        {"the last request wins (off)",
         LoginItemStatus::notRegistered,
         {Ask::enable, Ask::disable},
         LoginItemStatus::notRegistered},
        {"the last request wins (on)",
         LoginItemStatus::enabled,
         {Ask::disable, Ask::enable},
         LoginItemStatus::enabled},
    };
    for (const auto& c : cases) {
        SnapshotLoginItem item(c.start);
        for (const Ask ask : c.asks) {
            if (ask == Ask::enable) {
                item.registerItem();
            } else {
                item.unregisterItem();
            }
        }
        EXPECT_EQ(item.status(), c.status) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
