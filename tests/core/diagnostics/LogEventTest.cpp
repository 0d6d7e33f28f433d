/*
 * Pins the text form of log events and of the enumerations they are built from. lineCases pairs
 * events with the lines they should render, and the tests around it check the kind, the fields and
 * the equality of such events. expectTexts then compares the cases of an enumeration, in order,
 * with written lists of texts and turns each text back into its case. Renaming, adding or
 * reordering a listed case therefore makes a test here fail. The last test covers CallSource,
 * which is either a platform or the browser.
 */
#include "diagnostics/LogEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {
namespace {

using namespace std::chrono;

// A date that begins with the year reads as year, month, day, so this is 5 March. The 123 ms show
// that the stamp has three decimals.
const system_clock::time_point kEventInstant = sys_days{year{2025} / 3 / 5} + 14h + 7min + 9s + 123ms;
// Parsed from lower case, while the expected lines have capitals, so those cases also check how
// the id is written. The dereference relies on the literal being a valid UUID.
const Uuid kCallId = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");

using E = LogEvent;

struct LineCase {
    std::string name;
    LogEvent event;
    std::string expected;  // everything after the timestamp and its space
};

// Missing values are still written out: no reasons and no error both give "none", and flags give
// "yes" or "no", so those events keep the same number of fields. authRefresh differs, as its kind
// field appears only after a failure. Several reasons are joined by a comma without a space, which
// keeps them one token.
std::vector<LineCase> lineCases() {
    return {
        {"healthChanged with reasons",
         E::healthChanged(E::HealthStateName::recording, E::HealthStateName::problem,
                          {HealthReason::micChannelSilent, HealthReason::diskLow}),
         "healthChanged from=recording to=problem reasons=micChannelSilent,diskLow"},
        {"healthChanged without reasons",
         E::healthChanged(E::HealthStateName::idle, E::HealthStateName::armed, {}),
         "healthChanged from=idle to=armed reasons=none"},
        {"captureStarted", E::captureStarted(), "captureStarted"},
        {"captureStopped",
         E::captureStopped(CaptureStopReason::storageUnavailable, E::CaptureStopOutcome::finalizeFailed),
         "captureStopped reason=storageUnavailable outcome=finalizeFailed"},
        {"deviceChanged", E::deviceChanged(E::DeviceKind::output), "deviceChanged kind=output"},
        {"uploadPhase without error", E::uploadPhase(UploadPhase::pending, std::nullopt, true),
         "uploadPhase phase=pending lastErrorKind=none saved=yes"},
        {"uploadPhase with error",
         E::uploadPhase(UploadPhase::awaitingRepair, UploadLadder::Failure::authRepair, false),
         "uploadPhase phase=awaitingRepair lastErrorKind=authRepair saved=no"},
        {"authRefresh succeeded", E::authRefresh(E::AuthRefreshOutcome::succeeded()),
         "authRefresh outcome=succeeded"},
        {"authRefresh failed",
         E::authRefresh(E::AuthRefreshOutcome::failed(E::AuthRefreshFailureKind::responseLostWindowClosed)),
         "authRefresh outcome=failed kind=responseLostWindowClosed"},
        {"noticePlaced", E::noticePlaced(E::NoticeKind::bothSilent, E::NoticePlacementResult::noPermission),
         "noticePlaced kind=bothSilent result=noPermission"},
        {"noticeAnswered", E::noticeAnswered(E::NoticeKind::silentMe, E::NoticeAction::stale),
         "noticeAnswered kind=silentMe action=stale"},
        {"recordingsFolderFallback",
         E::recordingsFolderFallback(RecordingsFolder::Unavailable::readOnlyVolume),
         "recordingsFolderFallback reason=readOnlyVolume"},
        {"recordingsFolderReconciled",
         E::recordingsFolderReconciled(E::ReconcileOutcome::deferredLive, 1234567),
         "recordingsFolderReconciled outcome=deferredLive moved=1234567"},
        {"permissions", E::permissions(AudioCaptureAuthorization::notDetermined, false),
         "permissions callAudio=notDetermined mic=no"},
        {"callOffered from a platform",
         E::callOffered(CallSource::platform(ConferencingPlatform::googleMeet), kCallId,
                        E::CallOfferKind::meeting),
         "callOffered source=googleMeet callId=E621E1F8-C36C-495A-93FC-0C247A3E6E5F as=meeting"},
        {"callOffered from a browser", E::callOffered(CallSource::browser(), kCallId, E::CallOfferKind::call),
         "callOffered source=browser callId=E621E1F8-C36C-495A-93FC-0C247A3E6E5F as=call"},
        {"callHeldBack", E::callHeldBack(E::CallHoldReason::notNowCoolOff),
         "callHeldBack reason=notNowCoolOff"},
        {"callOfferEnded", E::callOfferEnded(kCallId),
         "callOfferEnded callId=E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
        {"haloSurfaceShown",
         E::haloSurfaceShown(E::HaloSurfaceKind::autoStopped, E::HaloSurfaceReason::callOffer),
         "haloSurfaceShown kind=autoStopped reason=callOffer"},
    };
}

TEST(LogEvent, EveryCaseRendersItsKindAndFieldsInOrder) {
    for (const auto& c : lineCases()) {
        // All the cases share one test, so the trace is what tells which of them a failure belongs
        // to.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.event.line(kEventInstant), "2025-03-05T14:07:09.123Z " + c.expected);
        // The first word of the expected text is the kind. Where there is no space, as in
        // "captureStarted", find returns npos and substr takes the whole text.
        EXPECT_EQ(c.expected.substr(0, c.expected.find(' ')), c.event.kind());
    }
}

TEST(LogEvent, FieldsAreTheOrderedPairsOfTheLine) {
    const auto event =
        E::callOffered(CallSource::platform(ConferencingPlatform::zoom), kCallId, E::CallOfferKind::call);
    // Comparing vectors checks the order as well as the pairs. The timestamp and the kind are not
    // among the fields.
    const std::vector<LogEvent::Field> expected{
        {"source", "zoom"}, {"callId", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}, {"as", "call"}};
    EXPECT_EQ(event.fields(), expected);
    // An event without a payload has no fields at all. A successful refresh has its outcome alone,
    // not an empty kind beside it.
    EXPECT_TRUE(E::captureStarted().fields().empty());
    EXPECT_EQ(E::authRefresh(E::AuthRefreshOutcome::succeeded()).fields().size(), 1u);
}

TEST(LogEvent, CallSourcesAreWrittenUnderTheirOwnNames) {
    const std::vector<std::pair<CallSource, std::string_view>> sources{
        {CallSource::platform(ConferencingPlatform::zoom), "zoom"},
        {CallSource::platform(ConferencingPlatform::teams), "teams"},
        {CallSource::platform(ConferencingPlatform::facetime), "facetime"},
        {CallSource::platform(ConferencingPlatform::webex), "webex"},
        {CallSource::platform(ConferencingPlatform::googleMeet), "googleMeet"},
        {CallSource::platform(ConferencingPlatform::slack), "slack"},
        {CallSource::browser(), "browser"},
    };
    for (const auto& [source, text] : sources) {
        const auto fields = E::callOffered(source, kCallId, E::CallOfferKind::call).fields();
        // callOffered writes the source first, so it is field 0. at() throws on a missing field
        // instead of reading past the end.
        EXPECT_EQ(fields.at(0).second, text);
    }
}

// These enumerations are declared outside LogEvent, and their field texts must equal their own
// rawValue. The loops go over allCases, so a case added there is checked without a change here.
TEST(LogEvent, ForeignValuesAreWrittenUnderTheirOwnNames) {
    for (auto phase : allCases<UploadPhase>()) {
        EXPECT_EQ(E::uploadPhase(phase, std::nullopt, true).fields().at(0).second, rawValue(phase));
    }
    for (auto failure : allCases<UploadLadder::Failure>()) {
        // The failure is field 1, because the phase comes before it. The phase passed here does
        // not matter to the check.
        EXPECT_EQ(E::uploadPhase(UploadPhase::terminal, failure, true).fields().at(1).second,
                  rawValue(failure));
    }
    for (auto reason : allCases<RecordingsFolder::Unavailable>()) {
        EXPECT_EQ(E::recordingsFolderFallback(reason).fields().at(0).second, rawValue(reason));
    }
    for (auto authorization : allCases<AudioCaptureAuthorization>()) {
        EXPECT_EQ(E::permissions(authorization, true).fields().at(0).second, rawValue(authorization));
    }
    for (auto reason : allCases<CaptureStopReason>()) {
        EXPECT_EQ(E::captureStopped(reason, E::CaptureStopOutcome::saved).fields().at(0).second,
                  rawValue(reason));
    }
}

TEST(LogEvent, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(E::deviceChanged(E::DeviceKind::input), E::deviceChanged(E::DeviceKind::input));
    EXPECT_NE(E::deviceChanged(E::DeviceKind::input), E::deviceChanged(E::DeviceKind::output));
    // The two events differ only in their reasons, so the payload list must take part in the
    // comparison.
    EXPECT_NE(E::healthChanged(E::HealthStateName::idle, E::HealthStateName::idle, {HealthReason::diskLow}),
              E::healthChanged(E::HealthStateName::idle, E::HealthStateName::idle, {}));
    // Same field texts, different cases.
    EXPECT_NE(E::noticePlaced(E::NoticeKind::silentMe, E::NoticePlacementResult::failed),
              E::noticeAnswered(E::NoticeKind::silentMe, E::NoticeAction::stop));
    // An outcome that failed must not equal one that succeeded, though both come from the same
    // kind of event.
    EXPECT_NE(E::authRefresh(E::AuthRefreshOutcome::succeeded()),
              E::authRefresh(E::AuthRefreshOutcome::failed(E::AuthRefreshFailureKind::other)));
}

// Every case in declaration order has the expected text, and each text builds its case back.
template <class T>
void expectTexts(std::initializer_list<std::string_view> expected) {
    const auto cases = allCases<T>();
    // Fatal, because the loop indexes cases by position: a list longer than the enumeration would
    // read past its end. A shorter list is caught here too, so no case can go unlisted.
    ASSERT_EQ(cases.size(), expected.size());
    std::size_t index = 0;
    for (std::string_view text : expected) {
        // The numeric values must run 0, 1, 2 and so on in the order of allCases. For DeviceKind,
        // input is 0 and output is 1; a case with a value set by hand that leaves a gap would
        // fail.
        EXPECT_EQ(static_cast<std::size_t>(cases[index]), index) << text;
        EXPECT_EQ(rawValue(cases[index]), text);
        // The way back from text to case is checked as well, so two cases cannot share one text.
        EXPECT_EQ(fromRawValue<T>(text), cases[index]);
        ++index;
    }
}

// A failed ASSERT in expectTexts returns from that helper only, so the lists after it are still
// checked. Each list follows declaration order, and a new case has to be entered here at the same
// position.
TEST(LogEvent, NestedVocabulariesHaveTheirCaseNamesAsTexts) {
    expectTexts<E::CaptureStopOutcome>({"saved", "finalizeFailed"});
    expectTexts<E::DeviceKind>({"input", "output"});
    expectTexts<E::HealthStateName>({"idle", "armed", "recording", "paused", "problem"});
    expectTexts<E::AuthRefreshFailureKind>({"rejected", "unreachable", "serverUnavailable",
                                            "responseLostWindowClosed", "responseLostRetryExhausted",
                                            "persistenceFailed", "malformedResponse", "other"});
    expectTexts<E::NoticeKind>({"silentThem", "silentMe", "bothSilent"});
    expectTexts<E::NoticePlacementResult>({"posted", "failed", "noPermission"});
    expectTexts<E::NoticeAction>({"stop", "keep", "stale"});
    expectTexts<E::ReconcileOutcome>({"moved", "deferredLive", "failed"});
    expectTexts<E::CallOfferKind>({"call", "meeting"});
    expectTexts<E::CallHoldReason>({"settingOff", "recordingRunning", "calendarMeetingLive",
                                    "promotedMeetingJoined", "latch", "notNowCoolOff"});
    expectTexts<E::HaloSurfaceKind>({"nudge", "consent", "countdown", "recording", "callOffer", "callConsent",
                                     "stuck", "permission", "checklist", "classify", "signIn", "updated",
                                     "onboarding", "autoStopped"});
    expectTexts<E::HaloSurfaceReason>(
        {"poll", "gate", "joined", "menu", "chosen", "card", "callOffer", "recording", "other"});
}

// The lists are written out by hand instead of being taken from rawValue, so a renamed text fails
// here even though the comparison with rawValue above would still pass.
TEST(LogEvent, ForeignVocabulariesHaveExactlyTheirListedCases) {
    expectTexts<UploadPhase>(
        {"pending", "uploading", "uploaded", "awaitingReupload", "awaitingRepair", "terminal", "standDown"});
    expectTexts<UploadLadder::Failure>({"transient", "permanent", "authRepair"});
    expectTexts<RecordingsFolder::Unavailable>({"missing", "notWritable", "readOnlyVolume", "networkVolume"});
    expectTexts<ConferencingPlatform>({"zoom", "teams", "facetime", "webex", "googleMeet", "slack"});
    expectTexts<AudioCaptureAuthorization>({"authorized", "denied", "notDetermined", "unknown"});
}

TEST(LogEvent, UnknownTextsBuildNothing) {
    // Matching is exact. A capital letter, a trailing space, a mere beginning such as "in" for
    // "input" and an empty text all give an empty optional, not a default case.
    for (std::string_view text : {"", "Input", "input ", "in"}) {
        EXPECT_FALSE(fromRawValue<E::DeviceKind>(text).has_value()) << text;
    }
    EXPECT_FALSE(fromRawValue<E::HaloSurfaceReason>("Other").has_value());
    EXPECT_FALSE(fromRawValue<AudioCaptureAuthorization>("Authorized").has_value());
    // CallSource is not a plain enumeration, but its texts are matched just as strictly.
    EXPECT_FALSE(fromRawValue<CallSource>("Browser").has_value());
}

TEST(CallSource, IsAPlatformOrTheBrowser) {
    const auto meet = CallSource::platform(ConferencingPlatform::googleMeet);
    EXPECT_EQ(meet.platform(), ConferencingPlatform::googleMeet);
    EXPECT_FALSE(meet.isBrowser());
    EXPECT_EQ(meet.logName(), "googleMeet");
    // The browser has no platform, so a caller must check the optional before using it. logName
    // gives a text in both situations.
    EXPECT_EQ(CallSource::browser().platform(), std::nullopt);
    EXPECT_EQ(CallSource::browser().logName(), "browser");
    EXPECT_NE(meet, CallSource::browser());
    // fromRawValue reads the same texts that logName writes, for the browser as well as for a
    // platform.
    EXPECT_EQ(fromRawValue<CallSource>("browser"), CallSource::browser());
    EXPECT_EQ(fromRawValue<CallSource>("slack"), CallSource::platform(ConferencingPlatform::slack));
    // Seven is the six conferencing platforms plus the browser, so a new platform changes this
    // number too.
    EXPECT_EQ(allCases<CallSource>().size(), 7u);
}

}  // namespace
}  // namespace ruzovired
