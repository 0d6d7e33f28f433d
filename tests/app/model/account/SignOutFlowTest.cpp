/*
 * Checks the order and the limits of a sign-out run by SignOutFlow::confirm. The recording is
 * stopped first, then the keyring is emptied, and only if that succeeds are the state files, the
 * first-run consent and the rest of the workspace cleared. The order is read from two lists: the
 * model's calls, and a journal shared by the keyring and the recording. Withdrawing notifications
 * is queued on the main executor, so those tests must drain it to see the effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth/CredentialItem.h"
#include "common/TempDir.h"
#include "consent/FirstRunState.h"
#include "model/account/SignOutFlow.h"
#include "model/doubles/ModelFakes.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedSignOutModel.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;

// The sign-out on its own, over a scripted model: a paired keyring whose deletions may be refused,
// a recording that notes its stop in the keyring's journal, and state files in a folder of the test.
class SignOutFlowTest : public ::testing::Test {
  protected:
    // Store and session write to one journal, which is what makes their order comparable. Filling
    // the keyring leaves entries there too, so it is cleared last; otherwise the first entry would
    // be a save and not the sign-out's own first step.
    SignOutFlowTest() {
        store->journal = journal;
        session->journal = journal;
        session->running = true;
        model.session = session;
        model.root = folder.path();
        for (const auto item : kAllCredentialItems)
            store->save(item, "stored");
        journal->clear();
    }

    // Returns a complete set that builds without error, so a test can spoil one member at a time.
    // Avatar removal is noted in the model's own call list, which places it in sequence with the
    // model's steps.
    SignOutFlow::Dependencies dependencies() {
        return SignOutFlow::Dependencies{
            .mainExecutor = main,
            .flows = flows,
            .store = store,
            .defaults = defaults,
            .now = [] { return SignOutFlow::Instant{}; },
            .presentAlert = [](const SignOutAlert&) { return true; },
            .removeAvatars = [this] { model.calls.emplace_back("remove avatars"); }};
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the flow looks for it.
    void writeStateFile(const std::string& name) const { std::ofstream(folder / name) << "[]"; }

    ModelJournal journal = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ScriptedCredentialStore> store = std::make_shared<ScriptedCredentialStore>();
    std::shared_ptr<FakeCaptureSession> session = std::make_shared<FakeCaptureSession>();
    // Holds queued work until drain() is called, which lets a test look at the state before and
    // after it runs.
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    TempDir folder;
    ScriptedSignOutModel model;
};

TEST_F(SignOutFlowTest, BuildingWithoutACollaboratorIsRefused) {
    const struct {
        const char* name;
        void (*drop)(SignOutFlow::Dependencies&);
    } cases[] = {
        {"main executor", [](SignOutFlow::Dependencies& d) { d.mainExecutor.reset(); }},
        {"model's operations", [](SignOutFlow::Dependencies& d) { d.flows.reset(); }},
        {"credential store", [](SignOutFlow::Dependencies& d) { d.store.reset(); }},
        {"clock", [](SignOutFlow::Dependencies& d) { d.now = nullptr; }},
        {"alert presenter", [](SignOutFlow::Dependencies& d) { d.presentAlert = nullptr; }},
        {"avatar removal", [](SignOutFlow::Dependencies& d) { d.removeAvatars = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh full set for each case keeps the dropped member the only thing missing.
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(SignOutFlow(std::move(deps), model), std::invalid_argument);
    }
}

TEST_F(SignOutFlowTest, OnlyAnEmptiedKeyringTakesTheWorkspaceDown) {
    // With the deletion refused, the expected calls go from hiding the confirmation straight to
    // the error, with none of the clearing steps between. Both outcomes end by forgetting the
    // attempt and reading the pairing again.
    const struct {
        const char* name;
        bool refuseDeletion;
        Calls calls;
        bool filesRemain;
    } cases[] = {
        {"emptied",
         false,
         {"confirm hidden", "drop stack", "forget consent", "remove avatars", "forget authorizations",
          "clear cards", "no error", "rest signed out", "forget attempt", "read pairing"},
         false},
        {"deletion refused",
         true,
         {"confirm hidden", "error", "rest still paired", "forget attempt", "read pairing"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.calls.clear();
        // The emptied case leaves neither credentials, files nor consent behind, so all of them
        // are put back before the next one. The journal is cleared after the saves for the same
        // reason as in the constructor.
        for (const auto item : kAllCredentialItems)
            store->save(item, "stored");
        journal->clear();
        store->refuseDeletion = c.refuseDeletion;
        for (const char* name : {"adhoc-owed.json", "meetings-cache.json", "meeting-decisions.json"})
            writeStateFile(name);
        FirstRunState(*defaults).markComplete();
        const auto flow = std::make_shared<SignOutFlow>(dependencies(), model);

        flow->confirm();

        EXPECT_EQ(model.calls, c.calls);
        // An assertion that ends the test here, because front() on an empty vector is undefined.
        ASSERT_FALSE(journal->empty());
        EXPECT_EQ(journal->front(), "session stop signedOut") << "the recording stops before any deletion";
        for (const char* name : {"adhoc-owed.json", "meetings-cache.json", "meeting-decisions.json"})
            EXPECT_EQ(std::filesystem::exists(folder / name), c.filesRemain) << name;
        // Consent shares the fate of the files, so one expected value serves for both. A new
        // FirstRunState reads the mark back, which works because it is kept in the shared
        // defaults.
        EXPECT_EQ(FirstRunState(*defaults).isComplete(), c.filesRemain);
    }
}

TEST_F(SignOutFlowTest, TheNotificationsAreWithdrawnLaterAndNotOnceTheFlowIsGone) {
    flows->coordinator = true;
    auto flow = std::make_shared<SignOutFlow>(dependencies(), model);
    flow->confirm();
    // confirm() has returned, yet the withdrawal is still only waiting in the executor.
    EXPECT_EQ(flows->count("withdrawAllMeetingNotifications"), 0u) << "never from within the sign-out";

    main->drain();
    EXPECT_EQ(flows->count("withdrawAllMeetingNotifications"), 1u);
    EXPECT_EQ(flows->count("withdrawNotesReadyNotifications"), 1u);

    // The first sign-out emptied the keyring; refilling it gives the second one something to
    // delete again.
    for (const auto item : kAllCredentialItems)
        store->save(item, "stored");
    flow->confirm();
    // The flow ends between queueing and draining. The queued work must notice that and do
    // nothing, so the count stays at the one withdrawal from the first sign-out.
    flow.reset();
    main->drain();
    EXPECT_EQ(flows->count("withdrawAllMeetingNotifications"), 1u);
}

}  // namespace
}  // namespace ruzovired::testing
