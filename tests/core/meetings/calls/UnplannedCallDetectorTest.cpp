// Offers for calls no meeting announced, their end, and what holds them back.

#include "meetings/calls/UnplannedCallDetector.h"

#include <gtest/gtest.h>

#include <thread>

#include "capture/doubles/FakeAudioProcessActivity.h"
#include "diagnostics/RecordingEventLog.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using Event = UnplannedCallEvent;
using Platform = ConferencingPlatform;

const std::set<std::string> kZoomInput{"zoom"};
const std::set<std::string> kTeamsInput{"teams-for-linux"};
const std::set<std::string> kChromeInput{"com.google.Chrome"};
const std::set<std::string> kNoInput{};

// What one tick reads: identities, or a failed read.
using DetectorReading = std::optional<std::set<std::string>>;
// Not the same as `kNoInput`: an empty set is a successful read that found nobody and counts as
// absence, while a failed read says nothing about who holds input.
const DetectorReading kFailedRead = std::nullopt;

// Drives the detector by hand: a test changes the fields, fires ticks at chosen times, then looks
// at the events and log lines that came out. No real time passes, so every duration below is the
// difference between two tick times.
class UnplannedCallDetectorTest : public ::testing::Test {
  protected:
    UnplannedCallDetectorTest() { detector->setEventLog(log); }

    // Source and clock are set before firing because the tick reads both. The failure flag is
    // written on each call, so a good reading after a failed one clears it without further care.
    void tickAt(double t, const DetectorReading& reading) {
        source->setInputReadsFail(!reading);
        source->setInput(reading.value_or(kNoInput));
        clock->setT(t);
        ticker->fire();
    }
    // One tick every 5 s from `from` to `to`, both included.
    void holdFor(double from, double to, const DetectorReading& reading) {
        // The end is reached only if it lies a whole number of steps from the start: `holdFor(29,
        // 100, ...)` ticks last at 99.
        for (double t = from; t <= to; t += UnplannedCallDetector::tickSeconds) {
            tickAt(t, reading);
        }
    }
    // The id of the call the one event so far offered.
    Uuid offeredId() const {
        // A failed expectation does not leave the function, so the empty case still needs a value
        // to return; `front()` on an empty vector would be undefined. Call this before a second
        // event arrives, or the size check fails.
        EXPECT_EQ(events.size(), 1U);
        return events.empty() ? Uuid(Uuid::Bytes{}) : events.front().callId();
    }
    // The lines written, without their timestamps.
    std::vector<std::string> lines() const {
        std::vector<std::string> texts;
        for (const auto& event : log->events()) {
            const auto line = event.line({});
            // Drops everything up to the first space. Without a space, `find` gives `npos`, and
            // adding one wraps to 0, which keeps the whole line.
            texts.push_back(line.substr(line.find(' ') + 1));
        }
        return texts;
    }

    long linesReading(const std::string& text) const {
        const auto written = lines();
        // Counts whole lines equal to the text, not lines containing it, so a reason must be
        // passed with its `callHeldBack` prefix.
        return std::count(written.begin(), written.end(), text);
    }

    std::shared_ptr<FakeAudioProcessActivity> source = std::make_shared<FakeAudioProcessActivity>();
    std::shared_ptr<ManualCaptureClock> clock = std::make_shared<ManualCaptureClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> ticker = std::make_shared<ManualHealthTickScheduler>();
    std::shared_ptr<RecordingEventLog> log = std::make_shared<RecordingEventLog>();
    bool enabled = true;
    bool recording = false;
    std::optional<std::string> promoted;
    std::vector<Event> events;
    // Declared last because members are initialised in declaration order and this one takes the
    // source, clock and ticker. The hooks capture `this` and read the fields when called, so a
    // test can flip `recording` between two ticks without rebuilding the detector.
    std::shared_ptr<UnplannedCallDetector> detector = std::make_shared<UnplannedCallDetector>(
        source, clock, ticker,
        UnplannedCallDetector::Hooks{[this] { return enabled; }, [this] { return recording; },
                                     [this] { return promoted; },
                                     [this](const Event& event) { events.push_back(event); }});
};

std::string offeredLine(std::string_view source, const Uuid& callId, std::string_view as) {
    return "callOffered source=" + std::string(source) + " callId=" + callId.string() +
           " as=" + std::string(as);
}

// Zoom is first seen at 5 and last at 24, which is 19 s, one short of the twenty needed. The empty
// reading at 29 then drops the candidate, and the later ticks cannot complete it.
TEST_F(UnplannedCallDetectorTest, AHoldOfNineteenSecondsOffersNothing) {
    detector->start();
    EXPECT_EQ(ticker->interval(), UnplannedCallDetector::tickSeconds);
    for (double t : {5.0, 10.0, 15.0, 20.0, 24.0}) {
        tickAt(t, kZoomInput);
    }
    holdFor(29, 100, kNoInput);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(lines().empty());
}

// Time counts from the first sighting, not in ticks. The first row offers at 25 - 5 = 20 s; the
// second has 19.9 s at 26.9 and reaches 20 at 27, its fourth tick.
TEST_F(UnplannedCallDetectorTest, OffersASourceAtTheFirstTickTwentySecondsAfterItWasFirstSeen) {
    struct Case {
        std::string name;
        std::vector<double> ticks;
    };
    for (const Case& c : {
             Case{"ticks five seconds apart: the fifth", {5, 10, 15, 20, 25}},
             Case{"uneven ticks", {7, 12.5, 26.9, 27}},
         }) {
        SCOPED_TRACE(c.name);
        events.clear();
        log->clear();
        // Starting again begins a fresh run that forgets the previous row's call, which is why the
        // clock may go back from 25 to 7 here.
        detector->start();
        for (double t : c.ticks) {
            EXPECT_TRUE(events.empty()) << "offered before " << t;
            tickAt(t, kZoomInput);
        }
        const Uuid id = offeredId();
        // The id is random, so it is taken from the event itself. This line checks the event's
        // kind, platform and number; the next ones check the id's form.
        EXPECT_EQ(events, (std::vector<Event>{Event::CallDetected{Platform::zoom, id}}));
        EXPECT_EQ(id.string().size(), 36U);
        EXPECT_EQ(Uuid::parse(id.string()), id);
        EXPECT_EQ(id.string().find_first_of("abcdef"), std::string::npos) << "upper case";
        EXPECT_EQ(lines(), std::vector<std::string>{offeredLine("zoom", id, "call")});
    }
}

// The offer at 25 joins meeting `M`, and sixty seconds of absence, from 30 to 90, end it.
// `promoted` still says `M` when Zoom returns at 95, but that meeting has already been joined, so
// the offer at 115 is an ordinary call with a new id.
TEST_F(UnplannedCallDetectorTest, APromotedMeetingIsJoinedByItsFirstCallOnly) {
    promoted = "M";
    detector->start();
    holdFor(5, 25, kZoomInput);
    const Uuid joined = offeredId();
    EXPECT_EQ(events.back(), (Event{Event::MeetingJoined{Platform::zoom, "M", joined}}));
    holdFor(30, 90, kNoInput);
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events.back(), (Event{Event::CallEnded{joined}}));

    holdFor(95, 115, kZoomInput);
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events.back(), (Event{Event::CallDetected{Platform::zoom, events.back().callId()}}));
    EXPECT_EQ(lines(), (std::vector<std::string>{offeredLine("zoom", joined, "meeting"),
                                                 "callOfferEnded callId=" + joined.string(),
                                                 offeredLine("zoom", events.back().callId(), "call")}));
}

TEST_F(UnplannedCallDetectorTest, BrowserCallsAreOfferedAsTheBrowser) {
    struct Case {
        std::optional<std::string> promoted;
        // A function rather than a value, because the expected event contains an id that exists
        // only once the offer is made.
        std::function<Event(const Uuid&)> expected;
    };
    for (const Case& c : {
             Case{std::nullopt, [](const Uuid& id) { return Event{Event::BrowserCallDetected{id}}; }},
             Case{"N",
                  [](const Uuid& id) {
                      return Event{Event::BrowserMeetingJoined{"N", id}};
                  }},
         }) {
        events.clear();
        promoted = c.promoted;
        detector->start();
        holdFor(5, 25, kChromeInput);
        EXPECT_EQ(events, (std::vector<Event>{c.expected(offeredId())}));
    }
}

// Zoom comes before the browser in the search order, but it appears only at 10, when Chrome is
// already the candidate. Chrome is offered at 25, twenty seconds after 5; had Zoom taken over,
// nothing would be due before 30.
TEST_F(UnplannedCallDetectorTest, ACandidateKeepsItsPlaceWhileItHoldsInput) {
    detector->start();
    tickAt(5, kChromeInput);
    std::set<std::string> both = kChromeInput;
    both.insert("zoom");
    holdFor(10, 25, both);
    EXPECT_EQ(events, (std::vector<Event>{Event::BrowserCallDetected{offeredId()}}));
}

// With both present at 5, Zoom is the candidate by search order. Chrome has held input all along,
// but its count starts only when Zoom is gone at 20, so 35 is too early and 40 is the first
// possible offer.
TEST_F(UnplannedCallDetectorTest, TheNextSourceStartsItsOwnTwentySecondsWhenTheCandidateLetsGo) {
    detector->start();
    std::set<std::string> both = kChromeInput;
    both.insert("zoom");
    holdFor(5, 15, both);
    holdFor(20, 35, kChromeInput);
    EXPECT_TRUE(events.empty()) << "the browser's twenty seconds count from 20";
    tickAt(40, kChromeInput);
    EXPECT_EQ(events, (std::vector<Event>{Event::BrowserCallDetected{offeredId()}}));
}

// A recording ends the open offer at once, without the usual sixty seconds of absence. An app
// still holding input afterwards is latched: it is not offered again until a reading shows it has
// let go.
TEST_F(UnplannedCallDetectorTest, ARecordingEndsTheOfferAndLatchesTheAppStillHoldingInput) {
    detector->start();
    holdFor(5, 25, kZoomInput);
    const Uuid offered = offeredId();
    log->clear();
    recording = true;
    holdFor(30, 40, kZoomInput);
    // The order matters: the offer is closed before the hold is reported. Three ticks pass while
    // recording, yet the reason is written once.
    EXPECT_EQ(lines(), (std::vector<std::string>{"callOfferEnded callId=" + offered.string(),
                                                 "callHeldBack reason=recordingRunning"}));
    EXPECT_EQ(events.back(), (Event{Event::CallEnded{offered}}));
    // The five queries are the ticks from 5 to 25. Those from 30 to 40 skip the read, so the latch
    // has to be set from the first reading after the recording, at 45.
    EXPECT_EQ(source->inputQueries(), 5) << "nothing is read while held back";

    recording = false;
    log->clear();
    holdFor(45, 100, kZoomInput);
    EXPECT_EQ(lines(), std::vector<std::string>{"callHeldBack reason=latch"});
    EXPECT_EQ(events.size(), 2U);

    // One reading without Zoom releases the latch. Its twenty seconds then start afresh at 110, so
    // 125 is still too early and 130 brings the offer.
    tickAt(105, kNoInput);
    holdFor(110, 125, kZoomInput);
    EXPECT_EQ(events.size(), 2U);
    tickAt(130, kZoomInput);
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events.back(), (Event{Event::CallDetected{Platform::zoom, events.back().callId()}}));
}

// The latch covers one source, not detection as a whole. Zoom is latched at 10 and would win the
// search if it counted; being skipped, it lets Teams become the candidate at 20 and be offered at
// 40.
TEST_F(UnplannedCallDetectorTest, AnotherAppIsOfferedWhileTheLatchedOneStillHoldsInput) {
    detector->start();
    recording = true;
    tickAt(5, kZoomInput);
    recording = false;
    holdFor(10, 15, kZoomInput);
    std::set<std::string> both = kZoomInput;
    both.insert(kTeamsInput.begin(), kTeamsInput.end());
    holdFor(20, 40, both);
    EXPECT_EQ(events, (std::vector<Event>{Event::CallDetected{Platform::teams, offeredId()}}));
}

// The switch behaves like a recording: no reads while off, one line for the six ticks, and a latch
// on whatever holds input when detection resumes. An app in use since before the switch is
// therefore never offered here, even after 65 more seconds.
TEST_F(UnplannedCallDetectorTest, SwitchingDetectionOffWritesOneLineAndLatches) {
    enabled = false;
    detector->start();
    holdFor(5, 30, kZoomInput);
    EXPECT_EQ(lines(), std::vector<std::string>{"callHeldBack reason=settingOff"});
    EXPECT_EQ(source->inputQueries(), 0);
    enabled = true;
    holdFor(35, 100, kZoomInput);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"callHeldBack reason=settingOff", "callHeldBack reason=latch"}));
    EXPECT_TRUE(events.empty());
}

// Absence from 30 to 89 is 59 s, and Zoom's return at 90 cancels it. The next absence counts from
// 95, so 150 is only 55 s in and the call ends at 155. Without the reset it would have ended at
// 95.
TEST_F(UnplannedCallDetectorTest, AnAbsenceOfFiftyNineSecondsDoesNotEndACall) {
    detector->start();
    holdFor(5, 25, kZoomInput);
    const Uuid offered = offeredId();
    tickAt(30, kNoInput);
    tickAt(89, kNoInput);
    tickAt(90, kZoomInput);
    holdFor(95, 150, kNoInput);
    EXPECT_EQ(events.size(), 1U);
    tickAt(155, kNoInput);
    EXPECT_EQ(events.back(), (Event{Event::CallEnded{offered}}));
}

// Declining stretches the absence a browser call needs from 60 s to 120 s, while an application's
// call keeps its 60 s. Absence starts at 50 in both rows, so the ends are due at 170 and 110.
TEST_F(UnplannedCallDetectorTest, ADeclinedCallEndsAfterItsCoolOffWithOneLine) {
    struct Case {
        std::string name;
        DetectorReading holding;
        double endsAfter;
    };
    for (const Case& c : {
             Case{"a browser call", kChromeInput, 120},
             Case{"a conferencing application's call", kZoomInput, 60},
         }) {
        SCOPED_TRACE(c.name);
        events.clear();
        log->clear();
        detector->start();
        holdFor(5, 25, c.holding);
        const Uuid offered = offeredId();
        detector->declined(offered);
        holdFor(30, 45, c.holding);
        // Stops one tick short of the limit, at 165 or 105, so that the next tick alone can end
        // the call.
        holdFor(50, 45 + c.endsAfter, kNoInput);
        ASSERT_EQ(events.size(), 1U) << "ended early";
        tickAt(50 + c.endsAfter, kNoInput);
        EXPECT_EQ(events.back(), (Event{Event::CallEnded{offered}}));
        // The cool-off is reported once, although several ticks fall within it.
        EXPECT_EQ(linesReading("callHeldBack reason=notNowCoolOff"), 1);
    }
}

// A browser call is used because only there would a wrongly accepted decline show: the end would
// move from 90, sixty seconds after 30, to 150.
TEST_F(UnplannedCallDetectorTest, DecliningAnotherCallChangesNothing) {
    detector->start();
    holdFor(5, 25, kChromeInput);
    const Uuid offered = offeredId();
    detector->declined(Uuid::random());
    holdFor(30, 85, kNoInput);
    EXPECT_EQ(events.size(), 1U);
    tickAt(90, kNoInput);
    EXPECT_EQ(events.back(), (Event{Event::CallEnded{offered}}));
    EXPECT_EQ(linesReading("callHeldBack reason=notNowCoolOff"), 0);
}

TEST_F(UnplannedCallDetectorTest, StopDuringAnOfferDeliversNothing) {
    detector->start();
    holdFor(5, 25, kZoomInput);
    log->clear();
    detector->stop();
    EXPECT_FALSE(ticker->isRunning());
    // Gives the extra tick something to react to. In a running detector a recording would end the
    // offer and write a line, so silence here shows that the stop took effect.
    recording = true;
    ticker->fire();
    EXPECT_EQ(events.size(), 1U);
    EXPECT_TRUE(lines().empty());
}

// The tick at 25 would complete Zoom's twenty seconds, but the run it belongs to is replaced in
// the middle of its read. Its result must be dropped, both as an offer and as a first sighting:
// had 25 counted for the new run, the offer would come at 45 instead of 50.
TEST_F(UnplannedCallDetectorTest, ATickOverlappingAStopOrStartDeliversNothing) {
    detector->start();
    holdFor(5, 20, kZoomInput);
    // Runs inside the tick, on the same thread. Holding a non-recursive lock across the read that
    // `stop` or `start` also takes would deadlock here.
    source->setDuringInputRead([this] {
        detector->stop();
        detector->start();
    });
    tickAt(25, kZoomInput);
    source->setDuringInputRead(nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(lines().empty());
    holdFor(30, 45, kZoomInput);
    EXPECT_TRUE(events.empty()) << "the fresh run saw zoom first at 30";
    tickAt(50, kZoomInput);
    EXPECT_EQ(events.size(), 1U);
}

// Reads that fail change nothing, and the time without readings never counts as absence.
TEST_F(UnplannedCallDetectorTest, FailedReadsNeverEndAnOfferedCall) {
    struct Case {
        std::string name;
        std::function<DetectorReading(double)> readingAt;
        double endsAt;
    };
    // In the first row the earliest successful empty reading is at 120, so the end is due at 180.
    // In the second, absence begins at 30 but the failures discard it; it restarts at 65 and ends
    // at 125, not at 90.
    for (const Case& c : {
             Case{"reads failing for 90 s, then zoom gone",
                  [](double t) {
                      return t < 30     ? DetectorReading(kZoomInput)
                             : t <= 115 ? kFailedRead
                                        : DetectorReading(kNoInput);
                  },
                  180},
             Case{"reads failing during an absence",
                  [](double t) {
                      return t < 30               ? DetectorReading(kZoomInput)
                             : t >= 35 && t <= 60 ? kFailedRead
                                                  : DetectorReading(kNoInput);
                  },
                  125},
         }) {
        SCOPED_TRACE(c.name);
        events.clear();
        log->clear();
        detector->start();
        std::optional<double> endedAt;
        // The upper bound keeps a call that never ends from looping forever; `endedAt` then stays
        // null and the comparison below fails.
        for (double t = 5; t <= 300 && !endedAt; t += 5) {
            tickAt(t, c.readingAt(t));
            if (events.size() == 2) {
                endedAt = t;
            }
        }
        EXPECT_EQ(endedAt, c.endsAt);
        const Uuid offered = events.front().callId();
        EXPECT_EQ(lines(), (std::vector<std::string>{offeredLine("zoom", offered, "call"),
                                                     "callOfferEnded callId=" + offered.string()}));
    }
}

// Failures from 5 to 30 create no candidate, so Zoom counts from 35. In the second half they fall
// between 105 and 125 and neither reset nor delay the count, which reaches twenty seconds at the
// first good reading.
TEST_F(UnplannedCallDetectorTest, FailedReadsNeitherCreateNorMoveACandidate) {
    detector->start();
    holdFor(5, 30, kFailedRead);
    holdFor(35, 50, kZoomInput);
    EXPECT_TRUE(events.empty()) << "zoom was first seen at 35";
    tickAt(55, kZoomInput);
    EXPECT_EQ(events.size(), 1U);

    // The restart drops the call offered at 55; otherwise Zoom would still belong to it and could
    // not become a new candidate.
    detector->start();
    events.clear();
    tickAt(105, kZoomInput);
    holdFor(110, 120, kFailedRead);
    tickAt(125, kZoomInput);
    EXPECT_EQ(events.size(), 1U) << "the candidate kept its start at 105";
}

// Ticks run on one thread while declines, log changes and restarts come from another. It mainly
// serves runs under a thread checker, since the number of offers depends on how the threads
// interleave and is not asserted.
TEST_F(UnplannedCallDetectorTest, AnswersFromAnotherThreadNeverRaceATick) {
    source->setInput(kZoomInput);
    detector->start();
    std::thread ticks([this] {
        for (int tick = 0; tick < 300; ++tick) {
            clock->advance(5);
            ticker->fire();
        }
    });
    for (int answer = 0; answer < 300; ++answer) {
        detector->declined(Uuid::random());
        // Alternates between a log and none, so a tick must cope with the log being replaced or
        // removed at any moment.
        detector->setEventLog(answer % 2 == 0 ? log : nullptr);
        if (answer % 50 == 0) {
            detector->stop();
            detector->start();
        }
    }
    // The hook appends to `events` on the ticking thread without a lock, so the vector may be read
    // only after the join.
    ticks.join();
    for (const auto& event : events) {
        // Zoom holds input throughout, nothing is promoted and no recording runs, so a join or an
        // end could come only from mixed-up state.
        EXPECT_TRUE(std::holds_alternative<Event::CallDetected>(event.payload()));
    }
}

}  // namespace
}  // namespace ruzovired
