/*
 * Checks that a menu row's key, given to HaloMenuTarget::fire, runs the one closure it stands for
 * and no other. dispatchRecording fills a HaloMenuActions with closures that write their own name
 * into a list, and each test fires a key and compares that list. Known keys, keys that must do
 * nothing and keys whose closure is missing are covered in turn.
 */
#include <gtest/gtest.h>

#include <functional>

#include "menubar/HaloMenuTarget.h"

namespace ruzovired::testing {
namespace {

// Actions whose every closure records its own name (and its argument).
HaloMenuActions dispatchRecording(std::vector<std::string>& calls) {
    // The closures keep a reference to calls, so the list has to outlive the actions and any
    // target made from them.
    HaloMenuActions actions;
    // The name is copied into the inner closure, because the parameter is gone by the time the
    // closure is called.
    const auto note = [&calls](std::string name) { return [&calls, name] { calls.push_back(name); }; };
    // The argument is added after one space, so the entry shows which id came through: "hide.m-3"
    // is recorded as "onHideChosenMeeting m-3".
    const auto noteId = [&calls](std::string name) {
        return [&calls, name](const std::string& id) { calls.push_back(name + " " + id); };
    };
    actions.onOpenOrvik = note("onOpenOrvik");
    actions.onOpenMeetings = note("onOpenMeetings");
    actions.onRecordNow = note("onRecordNow");
    actions.onOpenSettings = note("onOpenSettings");
    actions.onCheckForUpdates = note("onCheckForUpdates");
    actions.onSignOut = note("onSignOut");
    actions.onQuit = note("onQuit");
    actions.onRecordMeeting = note("onRecordMeeting");
    actions.onAnswerConsentGate = note("onAnswerConsentGate");
    actions.onSkipMeeting = note("onSkipMeeting");
    actions.onUnskipMeeting = note("onUnskipMeeting");
    actions.onStopRecording = note("onStopRecording");
    actions.onOpenSystemSettings = note("onOpenSystemSettings");
    actions.onSignIn = note("onSignIn");
    actions.onSignInAgain = note("onSignInAgain");
    actions.onFinishSigningIn = note("onFinishSigningIn");
    actions.onReopenSignIn = note("onReopenSignIn");
    actions.onCancelSignIn = note("onCancelSignIn");
    actions.onStartOver = note("onStartOver");
    actions.onRetryUploads = note("onRetryUploads");
    actions.onDismissError = note("onDismissError");
    actions.onRecordChosenMeeting = noteId("onRecordChosenMeeting");
    // Only the notifications pane is told apart; a key that opened a different pane would be
    // recorded as "other" and fail the comparison.
    actions.onOpenSettingsPane = [&calls](SettingsPane pane) {
        calls.push_back(pane == SettingsPane::notifications ? "onOpenSettingsPane notifications"
                                                            : "onOpenSettingsPane other");
    };
    actions.onUnskipChosenMeeting = noteId("onUnskipChosenMeeting");
    actions.onHideChosenMeeting = noteId("onHideChosenMeeting");
    actions.onCardPrimary = note("onCardPrimary");
    actions.onRecordWithoutJoining = note("onRecordWithoutJoining");
    actions.onShowCardAgain = note("onShowCardAgain");
    actions.onUndoAutoStop = note("onUndoAutoStop");
    return actions;
}

TEST(HaloMenuDispatch, EachRowAndStatusActionKeyReachesExactlyOneClosure) {
    struct Case {
        std::string key;
        std::string call;
    };
    // Keys come in three shapes: a bare name for a menu row, "action." with a name for a status
    // action, and "meeting.", "unskip." or "hide." followed by an id. The id is passed on
    // untouched: in "meeting. m-1" it starts with a space, so two spaces appear in the expected
    // entry.
    const std::vector<Case> cases{
        {"openOrvik", "onOpenOrvik"},
        {"meetings", "onOpenMeetings"},
        {"recordNow", "onRecordNow"},
        {"settings", "onOpenSettings"},
        {"checkForUpdates", "onCheckForUpdates"},
        {"signOut", "onSignOut"},
        {"quit", "onQuit"},
        {"action.recordMeeting", "onRecordMeeting"},
        {"action.answerConsentGate", "onAnswerConsentGate"},
        {"action.skipMeeting", "onSkipMeeting"},
        {"action.unskipMeeting", "onUnskipMeeting"},
        {"action.stopRecording", "onStopRecording"},
        {"action.openSystemSettings", "onOpenSystemSettings"},
        {"action.signIn", "onSignIn"},
        {"action.signInAgain", "onSignInAgain"},
        {"action.finishSigningIn", "onFinishSigningIn"},
        {"action.reopenSignIn", "onReopenSignIn"},
        {"action.cancelSignIn", "onCancelSignIn"},
        {"action.startOver", "onStartOver"},
        {"action.retryUploads", "onRetryUploads"},
        {"action.dismissError", "onDismissError"},
        {"action.openNotificationSettings", "onOpenSettingsPane notifications"},
        {"action.cardPrimary", "onCardPrimary"},
        {"action.recordWithoutJoining", "onRecordWithoutJoining"},
        {"action.showCardAgain", "onShowCardAgain"},
        {"action.undoAutoStop", "onUndoAutoStop"},
        {"meeting. m-1", "onRecordChosenMeeting  m-1"},
        {"unskip.m-2", "onUnskipChosenMeeting m-2"},
        {"hide.m-3", "onHideChosenMeeting m-3"},
    };
    std::set<std::string> reached;
    for (const auto& c : cases) {
        // A new list for each key, compared as a whole, catches a key that fires a second closure
        // as well as one that fires the wrong one.
        std::vector<std::string> calls;
        HaloMenuTarget(dispatchRecording(calls)).fire(c.key);
        EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.key;
        reached.insert(c.call);
    }
    // The set drops duplicates, so two keys expecting the same closure would leave it short of 29.
    // A closure added to dispatchRecording needs its own case here and a higher number.
    EXPECT_EQ(reached.size(), 29u) << "every closure has its own key";
}

TEST(HaloMenuDispatch, KeysWithoutAnIdOrAnUnknownNameCallNothing) {
    // Covers a prefix with no id or name after it, names that differ only in case ("Quit",
    // "action.StopRecording"), words that are no key at all and the empty key. Matching is
    // therefore exact, and an id key never calls its closure with an empty id.
    for (const std::string key : {"hide.", "meeting.", "unskip.", "action.", "action.StopRecording", "status",
                                  "next", "unsendableNotice", "Quit", ""}) {
        std::vector<std::string> calls;
        HaloMenuTarget(dispatchRecording(calls)).fire(key);
        EXPECT_TRUE(calls.empty()) << key;
    }
}

TEST(HaloMenuDispatch, AKeyWhoseClosureIsEmptyCallsNothingElseAndDoesNotThrow) {
    // Each case clears one closure and leaves the others recording, so falling through to a
    // neighbour would show up in calls.
    struct Case {
        std::string key;
        std::function<void(HaloMenuActions&)> empty;
    };
    // Calling an empty std::function throws std::bad_function_call, so fire has to check before it
    // calls. The cases take one key for each way a closure is called: a row, an action with a
    // fixed argument, a plain action and an id.
    const std::vector<Case> cases{
        {"quit", [](HaloMenuActions& actions) { actions.onQuit = nullptr; }},
        {"action.openNotificationSettings",
         [](HaloMenuActions& actions) { actions.onOpenSettingsPane = nullptr; }},
        {"action.undoAutoStop", [](HaloMenuActions& actions) { actions.onUndoAutoStop = nullptr; }},
        {"hide.m-1", [](HaloMenuActions& actions) { actions.onHideChosenMeeting = nullptr; }},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        HaloMenuActions actions = dispatchRecording(calls);
        c.empty(actions);
        EXPECT_NO_THROW(HaloMenuTarget(actions).fire(c.key)) << c.key;
        EXPECT_TRUE(calls.empty()) << c.key << " reached " << (calls.empty() ? "" : calls.front());
    }
}

}  // namespace
}  // namespace ruzovired::testing
