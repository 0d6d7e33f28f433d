// The uploader's runs over real recordings in a real store, against a loopback workspace server over
// real HTTP through the real routed transport: what is sent, in which order, and the upload state
// each run leaves in "meta.json".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

#include "UploaderTestKit.h"
#include "core/storage/SideStateTestKit.h"
#include "support/Text.h"
#include "upload/RuzoviredAudio.h"

namespace ruzovired {

// gtest finds this through argument-dependent lookup, so it stands in ruzovired and not in the
// unnamed namespace below. A failed comparison then prints the description of the outcome.
void PrintTo(const AudioUploader::Outcome& outcome, std::ostream* out) {
    *out << outcome.description();
}

namespace {

using testing::UploaderChannelSound;
using Outcome = AudioUploader::Outcome;
using Sound = UploaderChannelSound;

constexpr auto kElected = RecordingRole::elected;

// Gives each test a new world with its own store and loopback server. Tests that loop over a case
// table build a further world per case, because request counts, log lines and events would
// otherwise add up from one case to the next.
class AudioUploaderTest : public ::testing::Test {
  protected:
    Outcome run(const Uuid& id, std::stop_token stop = {}) {
        return world.uploader().upload(id, std::move(stop));
    }
    std::size_t presigns() const { return world.server.requestCount("POST", testing::kUploaderPresignPath); }
    std::size_t finalizes() const {
        return world.server.requestCount("POST", testing::kUploaderFinalizePath);
    }
    // Adds up both channels, so zero means that neither "me" nor "them" was put.
    std::size_t puts() const {
        return world.server.requestCount("PUT", "/put/me") + world.server.requestCount("PUT", "/put/them");
    }
    // Every later presign is refused with this status and code.
    void refusePresigns(int status, const std::string& code) {
        // Captures by value, since the handler outlives this call and its arguments. With the code
        // upload_abandoned the body becomes {"error":"upload_abandoned"}.
        world.server.respond("POST", testing::kUploaderPresignPath, [=](const testing::RecordedRequest&) {
            return testing::LoopbackAnswer::json(status, R"({"error":")" + code + "\"}");
        });
    }

    testing::UploaderWorld world;
};

TEST_F(AudioUploaderTest, AnElectedRecordingIsPresignedPutAndFinalizedChannelByChannel) {
    const auto id = world.recording(Sound::loud, Sound::loud, kElected);
    // Taken before the run, which leaves the spool empty. The comparison with what the server
    // received relies on staging giving the same bytes each time for the same recording.
    const auto meDigest = world.stagedDigest(id, RecordingChannel::me);
    const auto themDigest = world.stagedDigest(id, RecordingChannel::them);
    world.serveUploads();

    EXPECT_EQ(run(id), Outcome::uploaded());

    // One channel goes through presign, PUT and finalize before the next begins, with "me" first.
    // A run that presigned both channels up front would fail here.
    EXPECT_EQ(world.exchange(), (std::vector<std::string>{
                                    "POST /api/ruzovired/audio/presign", "PUT /put/me",
                                    "POST /api/ruzovired/audio/finalize", "POST /api/ruzovired/audio/presign",
                                    "PUT /put/them", "POST /api/ruzovired/audio/finalize"}));
    const auto sunk = world.server.sunkPuts();
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(sunk.size(), 2u);
    EXPECT_TRUE(sunk[0].complete && sunk[1].complete);
    EXPECT_EQ(sunk[0].digest, meDigest);
    EXPECT_EQ(sunk[1].digest, themDigest);
    const auto item = world.store->item(id);
    ASSERT_TRUE(item.upload && item.upload->me && item.upload->them);
    EXPECT_EQ(item.upload->phase, UploadPhase::uploaded);
    EXPECT_EQ(item.upload->lastError, std::nullopt);
    EXPECT_TRUE(item.upload->me->isFinalized && item.upload->them->isFinalized);
    // The size is checked from two sides: the length the server counted and the numbers stored in
    // the upload state.
    EXPECT_EQ(item.upload->me->bytesUploaded, sunk[0].length);
    EXPECT_EQ(item.upload->them->bytesUploaded, sunk[1].length);
    EXPECT_EQ(item.upload->me->expectedBytes, sunk[0].length);
    EXPECT_EQ(item.upload->me->objectKey, "k/me");
    EXPECT_TRUE(item.meTrim && item.themTrim);
    EXPECT_EQ(item.sendBlocked, std::nullopt);
    EXPECT_TRUE(testing::entriesOf(world.spool()).empty());
    const auto presign = world.server.requests().front();
    EXPECT_EQ(presign.header("x-orvik-recording-authorization"), testing::kUploaderAuthorizationId);
    EXPECT_EQ(nlohmann::json::parse(presign.body).at("uploadId"),
              asciiLowercase(item.upload->me->uploadId.string()));
    const auto phases = testing::uploadPhaseEvents(*world.events);
    // Two channels, yet just two phase changes: finishing "me" alone logs none, and uploaded comes
    // once both channels are settled.
    EXPECT_EQ(phases,
              (std::vector<LogEvent::UploadPhaseChanged>{{UploadPhase::uploading, std::nullopt, true},
                                                         {UploadPhase::uploaded, std::nullopt, true}}));
}

TEST_F(AudioUploaderTest, AChannelSilentThroughoutIsSettledWithoutBeingStagedOrSent) {
    const auto id = world.recording(Sound::loud, Sound::silent, kElected);
    world.serveUploads();

    EXPECT_EQ(run(id), Outcome::uploaded());

    // The one presign belongs to "me".
    EXPECT_EQ(presigns(), 1u);
    EXPECT_EQ(world.server.requestCount("PUT", "/put/them"), 0u);
    const auto item = world.store->item(id);
    ASSERT_TRUE(item.upload && item.upload->them);
    // A silent channel counts as settled through skippedSilent while isFinalized stays false. Code
    // that asks whether a recording is done has to accept either mark, or such a recording would
    // never reach uploaded.
    EXPECT_EQ(item.upload->them->skippedSilent, true);
    EXPECT_EQ(item.upload->them->expectedBytes, 0);
    EXPECT_FALSE(item.upload->them->isFinalized);
    ASSERT_TRUE(item.themTrim);
    EXPECT_EQ(item.themTrim->channel, "them");
    // The trim is recorded even though nothing was sent: 3.0 seconds of source, of which 0.0 were
    // retained.
    EXPECT_DOUBLE_EQ(item.themTrim->sourceSeconds, 3.0);
    EXPECT_EQ(item.themTrim->retainedSeconds, 0.0);
    EXPECT_EQ(item.upload->phase, UploadPhase::uploaded);
}

TEST_F(AudioUploaderTest, AFailedPutClimbsTheLadderOnDisk) {
    // What one PUT status must leave on disk. notBeforeIn is in seconds from the world's clock,
    // and nullopt means that no retry time is set.
    struct Case {
        const char* name;
        int putStatus;
        UploadPhase phase;
        std::int64_t attempt;
        std::optional<std::int64_t> notBeforeIn;
    };
    // A 500 may pass, so it costs one attempt and sets a time 3600 seconds ahead. A 403 ends the
    // upload with attempt still 0 and no time, as there is no retry to count.
    const Case cases[] = {
        {"a server error waits an hour", 500, UploadPhase::awaitingReupload, 1, 3'600},
        {"a refusal is final", 403, UploadPhase::terminal, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        testing::UploaderWorld fresh;
        const auto id = fresh.recording(Sound::loud, Sound::loud, kElected);
        fresh.serveUploads(c.putStatus);

        EXPECT_EQ(fresh.uploader().upload(id), Outcome::failed(c.phase)) << c.name;

        const auto state = fresh.uploadState(id);
        EXPECT_EQ(state.phase, c.phase) << c.name;
        EXPECT_EQ(state.attempt, c.attempt) << c.name;
        EXPECT_EQ(state.lastError, "PUT returned " + std::to_string(c.putStatus)) << c.name;
        // An exact comparison, which holds as long as the world's clock does not move between the
        // run and this reading.
        EXPECT_EQ(state.notBefore, c.notBeforeIn
                                       ? std::optional(fresh.wallNow() + std::chrono::seconds(*c.notBeforeIn))
                                       : std::nullopt)
            << c.name;
        ASSERT_TRUE(state.me) << c.name;
        EXPECT_FALSE(state.me->isFinalized) << c.name;
        // The object key from the presign answer is stored although the PUT after it failed.
        EXPECT_EQ(state.me->objectKey, "k/me") << c.name;
        // The failure of "me" ends the run, so "them" is not tried even though it is still unsent.
        EXPECT_EQ(fresh.server.requestCount("PUT", "/put/them"), 0u) << c.name;
        EXPECT_TRUE(testing::entriesOf(fresh.spool()).empty()) << c.name;
        EXPECT_EQ(fresh.log.count("upload: me failed \u2014 PUT returned " + std::to_string(c.putStatus)), 1)
            << c.name;
        // The event carries the kind of failure next to the phase: transient for the 500,
        // permanent for the 403.
        EXPECT_EQ(testing::uploadPhaseEvents(*fresh.events).back(),
                  (LogEvent::UploadPhaseChanged{c.phase,
                                                c.putStatus == 500 ? UploadLadder::Failure::transient
                                                                   : UploadLadder::Failure::permanent,
                                                true}))
            << c.name;
    }
}

TEST_F(AudioUploaderTest, AChannelIsSentUpToTheCapAndNotOneByteMore) {
    struct Case {
        const char* name;
        std::int64_t bytes;
        Outcome outcome;
        std::size_t presigns;
    };
    // The cap itself is allowed: 94371840 bytes (90 times 1024 times 1024) are sent, and 94371841
    // end in a terminal failure with no presign, so the size check has to come before the first
    // request.
    const Case cases[] = {
        {"exactly the cap", RuzoviredAudio::maxBytes, Outcome::uploaded(), 1},
        {"one byte over", RuzoviredAudio::maxBytes + 1, Outcome::failed(UploadPhase::terminal), 0},
    };
    for (const auto& c : cases) {
        testing::UploaderWorld fresh(true);
        const Uuid id = fresh.plainRecording(c.bytes);
        fresh.serveUploads();

        EXPECT_EQ(fresh.uploader().upload(id), c.outcome) << c.name;

        EXPECT_EQ(fresh.server.requestCount("POST", testing::kUploaderPresignPath), c.presigns) << c.name;
        const auto state = fresh.uploadState(id);
        if (c.presigns == 1) {
            ASSERT_EQ(fresh.server.sunkPuts().size(), 1u) << c.name;
            EXPECT_EQ(fresh.server.sunkPuts()[0].length, c.bytes) << c.name;
            EXPECT_EQ(state.me->bytesUploaded, c.bytes) << c.name;
        } else {
            EXPECT_EQ(state.lastError, "channel is 94371841 bytes, over the 94371840 cap") << c.name;
            // The oversized channel is refused before its size is stored as expected, so the size
            // appears in the error text and not in the entry.
            EXPECT_EQ(state.me->expectedBytes, std::nullopt) << c.name;
        }
        EXPECT_TRUE(testing::entriesOf(fresh.spool()).empty()) << c.name;
    }
}

TEST_F(AudioUploaderTest, AChannelTheServerAlreadyHoldsIsSettledWithTheStagedSizeAndNoPut) {
    const auto id = world.recording(Sound::loud, Sound::absent, kElected);
    // No upload answers are set up in this test, since the refusal itself has to settle the
    // channel.
    refusePresigns(409, "upload_already_delivered");

    EXPECT_EQ(run(id), Outcome::uploaded());

    EXPECT_EQ(puts(), 0u);
    EXPECT_EQ(finalizes(), 0u);
    const auto state = world.uploadState(id);
    EXPECT_TRUE(state.me->isFinalized);
    // No finalize answer exists here to supply a byte count, so both numbers are the staged size.
    // Zero would mean that the channel was settled without being staged.
    EXPECT_GT(state.me->bytesUploaded, 0);
    EXPECT_EQ(state.me->bytesUploaded, state.me->expectedBytes);
    EXPECT_EQ(world.log.count("upload: me already delivered server-side \u2014 marking finalized"), 1);
}

// Each of these refusals makes the run mint a new upload id, store it and presign once more. The
// rest of the run, up to the finalize, must then use the new id.
TEST_F(AudioUploaderTest, AGivenUpSessionIsDeliveredOnceMoreUnderOneFreshStoredUploadId) {
    struct Case {
        const char* code;
        std::string logLine;  // "<bytes>" stands for the staged size
    };
    const Case cases[] = {
        {"upload_abandoned", "upload: me session abandoned by the server \u2014 minting a fresh uploadId"},
        {"upload_window_elapsed",
         "upload: me session abandoned by the server \u2014 minting a fresh uploadId"},
        {"remint_mismatch",
         "upload: me server refused the held id for a different cut (<bytes> bytes) \u2014 "
         "minting a fresh uploadId"},
    };
    for (const auto& c : cases) {
        testing::UploaderWorld fresh;
        const auto id = fresh.recording(Sound::loud, Sound::absent, kElected);
        const Uuid original = fresh.uploadState(id).me->uploadId;
        fresh.serveUploads();
        std::vector<std::string> presignedIds;
        std::vector<std::string> storedAtPresign;
        // Set after serveUploads so that it takes over the presign path. It captures the two lists
        // and the world by reference, and all of them outlive the upload call.
        fresh.server.respond(
            "POST", testing::kUploaderPresignPath, [&](const testing::RecordedRequest& request) {
                const auto body = nlohmann::json::parse(request.body);
                presignedIds.push_back(body.at("uploadId"));
                // Reads the store while the presign is still being answered. This shows that the
                // new id is on disk before the server hears of it, so a run that dies at this
                // point does not lose the id.
                storedAtPresign.push_back(asciiLowercase(fresh.uploadState(id).me->uploadId.string()));
                // The first request carries the stored id and is refused. The second falls through
                // to the normal answer, which repeats the id it was sent.
                if (presignedIds.size() == 1) {
                    return testing::LoopbackAnswer::json(409, R"({"error":")" + std::string(c.code) + "\"}");
                }
                return testing::LoopbackAnswer::json(
                    200, nlohmann::json{{"uploadId", body.at("uploadId")},
                                        {"objectKey", "k/me"},
                                        {"signedUrl", fresh.server.baseURL() + "/put/me"}}
                             .dump());
            });

        EXPECT_EQ(fresh.uploader().upload(id), Outcome::uploaded()) << c.code;

        ASSERT_EQ(presignedIds.size(), 2u) << c.code;
        EXPECT_EQ(presignedIds[0], asciiLowercase(original.string())) << c.code;
        EXPECT_NE(presignedIds[1], presignedIds[0]) << c.code;
        // For the second presign, the id on disk and the id in the request must already be the
        // same.
        EXPECT_EQ(storedAtPresign[1], presignedIds[1]) << c.code;
        EXPECT_EQ(testing::lastBodyOf(fresh.server, "POST", testing::kUploaderFinalizePath).at("uploadId"),
                  presignedIds[1])
            << c.code;
        const auto state = fresh.uploadState(id);
        EXPECT_EQ(asciiLowercase(state.me->uploadId.string()), presignedIds[1]) << c.code;
        std::string expectedLine = c.logLine;
        // Only the remint_mismatch line has the placeholder, which is 7 characters long; for the
        // others find returns npos and the line stays as it is.
        if (const auto at = expectedLine.find("<bytes>"); at != std::string::npos) {
            expectedLine.replace(at, 7, std::to_string(*state.me->expectedBytes));
        }
        EXPECT_EQ(fresh.log.count(expectedLine), 1) << c.code;
    }
}

// A run mints one new id at most. The first refusal leads to the second presign, and the second
// refusal is handled like a passing failure: attempt 1 and a wait of one hour.
TEST_F(AudioUploaderTest, ASecondAbandonmentInOneRunGoesToTheLadderWithoutAThirdPresign) {
    const auto id = world.recording(Sound::loud, Sound::absent, kElected);
    const Uuid original = world.uploadState(id).me->uploadId;
    refusePresigns(409, "upload_abandoned");

    EXPECT_EQ(run(id), Outcome::failed(UploadPhase::awaitingReupload));

    EXPECT_EQ(presigns(), 2u);
    const auto state = world.uploadState(id);
    // The new id stays stored after the failure, so the original is not what a later run finds.
    EXPECT_NE(state.me->uploadId, original);
    EXPECT_EQ(state.attempt, 1);
    EXPECT_EQ(state.notBefore, world.wallNow() + std::chrono::hours(1));
}

TEST_F(AudioUploaderTest, RunsThatFindNothingToDoReturnNotDueAndWriteNothing) {
    struct Case {
        const char* name;
        // Builds the recording inside the world of its case and returns its id, as each case needs
        // a different setup.
        std::function<Uuid(testing::UploaderWorld&)> make;
    };
    const Case cases[] = {
        {"no role yet", [](auto& w) { return w.recording(Sound::loud, Sound::loud, std::nullopt); }},
        {"stood down",
         [](auto& w) { return w.recording(Sound::loud, Sound::loud, RecordingRole::standDown); }},
        {"not finalized",
         [](auto& w) {
             // Begins a recording and elects it without finalizing it, so the missing finalization
             // is what keeps the run from starting.
             const Uuid id = w.store->begin(testing::kUploaderMeetingExternalId, std::nullopt).id;
             w.store->setRole(kElected, id);
             return id;
         }},
        {"waiting a second longer",
         [](auto& w) {
             const Uuid id = w.recording(Sound::loud, Sound::loud, kElected);
             // One second before the due time is still too early. AnUploadDueExactlyNowRuns checks
             // the other side of this limit.
             w.scheduleUpload(id, UploadPhase::awaitingReupload, 1, w.wallNow() + std::chrono::seconds(1));
             return id;
         }},
        {"already uploaded",
         [](auto& w) {
             const Uuid id = w.recording(Sound::loud, Sound::loud, kElected);
             w.scheduleUpload(id, UploadPhase::uploaded);
             return id;
         }},
    };
    for (const auto& c : cases) {
        testing::UploaderWorld fresh;
        const Uuid id = c.make(fresh);
        // Holds the metadata as it was before the run, so a write that changes any part of it
        // shows up, even if the phase stays the same.
        const auto before = fresh.meta(id);

        EXPECT_EQ(fresh.uploader().upload(id), Outcome::notDue()) << c.name;

        EXPECT_EQ(fresh.meta(id), before) << c.name;
        EXPECT_TRUE(fresh.server.requests().empty()) << c.name;
        EXPECT_TRUE(fresh.events->events().empty()) << c.name;
    }
}

TEST_F(AudioUploaderTest, AnUploadDueExactlyNowRuns) {
    const auto id = world.recording(Sound::loud, Sound::absent, kElected);
    // The retry time equals the current time, so the check has to treat "not before" as including
    // that moment.
    world.scheduleUpload(id, UploadPhase::awaitingReupload, 1, world.wallNow());
    world.serveUploads();

    EXPECT_EQ(run(id), Outcome::uploaded());
    // Success leaves the attempt count at 1; it is not reset to 0.
    EXPECT_EQ(world.uploadState(id).attempt, 1);
}

// The first run writes the stand-down phase and logs it. The second gives the same outcome, and
// the comparison of metadata and events shows that it adds neither a write nor a second event.
TEST_F(AudioUploaderTest, AnObserversRecordingStandsDownOnceAndThenStaysQuiet) {
    const auto id = world.recording(Sound::loud, Sound::loud, RecordingRole::observer);
    EXPECT_EQ(run(id), Outcome::stoodDown());
    const auto written = world.meta(id);
    EXPECT_EQ(world.uploadState(id).phase, UploadPhase::standDown);

    EXPECT_EQ(run(id), Outcome::stoodDown());

    EXPECT_EQ(world.meta(id), written);
    EXPECT_EQ(testing::uploadPhaseEvents(*world.events),
              (std::vector<LogEvent::UploadPhaseChanged>{{UploadPhase::standDown, std::nullopt, true}}));
    EXPECT_TRUE(world.server.requests().empty());
}

TEST_F(AudioUploaderTest, ARecordingWithoutAUsableAuthorizationIsBlockedAndLeftAsItWas) {
    // Two ways to lack an authorization: bound false makes the recording without a meeting id, and
    // revoked marks the ledger's entry for that meeting as superseded.
    struct Case {
        const char* name;
        bool bound;
        bool revoked;
    };
    const Case cases[] = {{"no meeting id", false, false}, {"a revoked authorization", true, true}};
    for (const auto& c : cases) {
        testing::UploaderWorld fresh;
        const auto id = fresh.recording(Sound::loud, Sound::loud, kElected, c.bound);
        if (c.revoked) {
            fresh.ledger.markSuperseded(testing::kUploaderMeetingExternalId, fresh.wallNow());
        }
        const auto stateBefore = fresh.uploadState(id);

        EXPECT_EQ(fresh.uploader().upload(id), Outcome::notDue()) << c.name;

        const auto item = fresh.store->item(id);
        // The block is noted beside the upload state and not in it. Phase and attempt stay as they
        // were, so the missing authorization costs no retry.
        EXPECT_EQ(item.upload, stateBefore) << c.name;
        EXPECT_EQ(item.sendBlocked, (SendBlock{fresh.wallNow(), SendBlock::Reason::noAuthorization}))
            << c.name;
        EXPECT_EQ(fresh.log.count("upload: no usable authorization for " + id.string()), 1) << c.name;
        EXPECT_TRUE(fresh.server.requests().empty()) << c.name;
    }
}

TEST_F(AudioUploaderTest, AnUploadStateWithoutChannelsIsTerminal) {
    const auto id = world.recording(Sound::loud, Sound::loud, kElected);
    // A default UploadState has an entry for neither channel. With nothing to send and nothing
    // settled, the run must not report success.
    world.store->setUploadState(UploadState{}, id);

    EXPECT_EQ(run(id), Outcome::failed(UploadPhase::terminal));

    const auto state = world.uploadState(id);
    EXPECT_EQ(state.lastError, "no channel entries");
    EXPECT_EQ(testing::uploadPhaseEvents(*world.events).back(),
              (LogEvent::UploadPhaseChanged{UploadPhase::terminal, UploadLadder::Failure::permanent, true}));
}

TEST_F(AudioUploaderTest, OnlyTheChannelsNotYetSettledAreSent) {
    const auto id = world.recording(Sound::loud, Sound::loud, kElected);
    auto state = world.uploadState(id);
    // Builds the state that an interrupted run leaves: phase uploading, "me" finalized, "them"
    // open. The 1234 is made up, so finding it again at the end proves that "me" was not staged or
    // counted anew.
    state.me->isFinalized = true;
    state.me->bytesUploaded = 1234;
    state.phase = UploadPhase::uploading;
    world.store->setUploadState(state, id);
    world.serveUploads();

    EXPECT_EQ(run(id), Outcome::uploaded());

    EXPECT_EQ(world.exchange(),
              (std::vector<std::string>{"POST /api/ruzovired/audio/presign", "PUT /put/them",
                                        "POST /api/ruzovired/audio/finalize"}));
    EXPECT_EQ(world.uploadState(id).me->bytesUploaded, 1234);
}

TEST_F(AudioUploaderTest, AStagingFailureIsTransient) {
    const auto id = world.recording(Sound::loud, Sound::absent, kElected);
    // A plain file at the spool path keeps the store from using it as a folder, so staging fails.
    // The temporary stream closes at the end of the statement, before the run starts.
    std::ofstream(world.spool()) << "a file where the spool folder belongs";

    EXPECT_EQ(run(id), Outcome::failed(UploadPhase::awaitingReupload));

    const auto state = world.uploadState(id);
    ASSERT_TRUE(state.lastError);
    // Just the prefix is fixed, as the rest is the text of the underlying error.
    EXPECT_TRUE(state.lastError->starts_with("stage failed: ")) << *state.lastError;
    EXPECT_EQ(state.attempt, 1);
    // Staging comes before the presign, so a local failure does not reach the server.
    EXPECT_TRUE(world.server.requests().empty());
}

TEST_F(AudioUploaderTest, AStopKeepsTheChannelsAlreadySentAndPutsThePhaseBack) {
    struct Case {
        const char* name;
        UploadPhase found;
        UploadPhase left;
    };
    // The phase goes back to what the run found, except for uploading: no run is active after the
    // stop, so that one becomes pending.
    const Case cases[] = {
        {"pending stays pending", UploadPhase::pending, UploadPhase::pending},
        {"an interrupted run becomes pending", UploadPhase::uploading, UploadPhase::pending},
        {"a scheduled re-upload stays scheduled", UploadPhase::awaitingReupload,
         UploadPhase::awaitingReupload},
    };
    for (const auto& c : cases) {
        testing::UploaderWorld fresh;
        const auto id = fresh.recording(Sound::loud, Sound::loud, kElected);
        auto state = fresh.uploadState(id);
        state.phase = c.found;
        // A scheduled re-upload starts with two attempts behind it, to show that a stop neither
        // adds one nor resets the count.
        state.attempt = c.found == UploadPhase::awaitingReupload ? 2 : 0;
        fresh.store->setUploadState(state, id);
        fresh.serveUploads();
        std::stop_source stop;
        // The stop comes while the server finalizes "me": the run sees it before presigning "them".
        fresh.server.respond("POST", testing::kUploaderFinalizePath, [&](const testing::RecordedRequest&) {
            stop.request_stop();
            return testing::LoopbackAnswer::json(200, R"({"bytesUploaded":7})");
        });

        const auto outcome = fresh.uploader().upload(id, stop.get_token());

        EXPECT_EQ(outcome, Outcome::cancelled()) << c.name;
        const auto left = fresh.uploadState(id);
        EXPECT_EQ(left.phase, c.left) << c.name;
        EXPECT_EQ(left.attempt, state.attempt) << c.name;
        EXPECT_EQ(left.notBefore, std::nullopt) << c.name;
        EXPECT_EQ(fresh.server.requestCount("POST", testing::kUploaderPresignPath), 1u) << c.name;
        // "me" was finalized unless the stop cut its finalize short; "them" never started.
        EXPECT_FALSE(left.them->isFinalized) << c.name;
        // The stop may reach the run while the finalize of "me" is still being answered, or just
        // after it. The cancelled line names "me" in the first case and "them" in the second, so
        // the two counts must add up to exactly 1.
        EXPECT_EQ(fresh.log.count("upload: them cancelled \u2014 left " + std::string(rawValue(c.left))) +
                      fresh.log.count("upload: me cancelled \u2014 left " + std::string(rawValue(c.left))),
                  1)
            << c.name;
        EXPECT_TRUE(testing::entriesOf(fresh.spool()).empty()) << c.name;
    }
}

TEST_F(AudioUploaderTest, APutHandedToTheAgentAtQuitCostsNoRetry) {
    const auto id = world.recording(Sound::loud, Sound::absent, kElected);
    world.serveUploads();
    const auto scripted = std::make_shared<ScriptedAudioTransfer>();
    // The scripted PUT ends without a status, after 4096 bytes, with the text "cancelled" and its
    // last field set to true. The run must read this as a cancellation and not as a failed PUT,
    // which would cost an attempt.
    scripted->setPutResult(AudioTransferResult{std::nullopt, 4096, "cancelled", true});

    EXPECT_EQ(world.uploader(scripted).upload(id), Outcome::cancelled());

    const auto state = world.uploadState(id);
    EXPECT_EQ(state.phase, UploadPhase::pending);
    EXPECT_EQ(state.attempt, 0);
    EXPECT_EQ(state.lastError, std::nullopt);
    EXPECT_EQ(finalizes(), 0u);
}

TEST_F(AudioUploaderTest, AChannelStillSendingElsewhereIsNotDueAndWritesNothing) {
    const auto id = world.recording(Sound::loud, Sound::loud, kElected);
    const auto before = world.meta(id);
    // The busy channel is "them", which comes second. The run still has to return before it
    // touches "me", so both channels are checked for running transfers before any work starts.
    world.continuation->setInFlight({{AudioUploader::transferKey(id, RecordingChannel::them), 8192}});

    EXPECT_EQ(run(id), Outcome::notDue());

    EXPECT_EQ(world.meta(id), before);
    EXPECT_TRUE(world.server.requests().empty());
    EXPECT_TRUE(world.events->events().empty());
    EXPECT_EQ(world.log.count("upload: them transfer already in flight at 8192 bytes \u2014 not due"), 1);
}

TEST_F(AudioUploaderTest, ATransferThatTurnsUpInFlightAfterStagingEndsTheRunWithoutALadderStep) {
    const auto id = world.recording(Sound::loud, Sound::absent, kElected);
    const std::string key = AudioUploader::transferKey(id, RecordingChannel::me);
    // Not there when the run starts; there once the channel is staged.
    class AppearingInFlight final : public AudioTransferring {
      public:
        explicit AppearingInFlight(std::string key) : key_(std::move(key)) {}
        AudioTransferResult put(const std::filesystem::path&, const std::string&, const std::string&,
                                const std::string&) override {
            return {200, 0, std::nullopt};
        }
        // The first call reports nothing and each later one reports 512 bytes for the key. The
        // check at the start of the run therefore passes, and the one after staging finds the
        // transfer.
        std::map<std::string, std::int64_t> inFlight() override {
            return ++asked_ == 1 ? std::map<std::string, std::int64_t>{}
                                 : std::map<std::string, std::int64_t>{{key_, 512}};
        }

      private:
        std::string key_;
        int asked_ = 0;
    };

    EXPECT_EQ(world.uploader(std::make_shared<AppearingInFlight>(key)).upload(id), Outcome::notDue());

    const auto state = world.uploadState(id);
    EXPECT_EQ(state.phase, UploadPhase::pending);
    EXPECT_EQ(state.attempt, 0);
    // The 512 bytes reported in flight are stored as progress, although this run sent nothing
    // itself.
    EXPECT_EQ(state.me->bytesUploaded, 512);
    EXPECT_EQ(state.lastError, std::nullopt);
    EXPECT_TRUE(world.server.requests().empty());
    // The channel had already been staged when the transfer turned up, so the run has to remove
    // its staged file on this way out too.
    EXPECT_TRUE(testing::entriesOf(world.spool()).empty());
}

TEST_F(AudioUploaderTest, ACompletionTheAgentKeptIsFinalizedWithoutPresignOrPutWhenItsSizeMatches) {
    struct Case {
        const char* name;
        std::optional<int> status;
        std::int64_t sizeOffset;
        bool finalizedOnly;
    };
    // sizeOffset is added to the staged size, so -1 keeps a completion one byte short. Status 200
    // and the full size must both hold for the shortcut; otherwise the channel goes through a
    // normal presign and PUT.
    const Case cases[] = {
        {"a whole 200", 200, 0, true},
        {"a short body", 200, -1, false},
        {"a refusal", 403, 0, false},
    };
    for (const auto& c : cases) {
        testing::UploaderWorld fresh;
        const auto id = fresh.recording(Sound::loud, Sound::absent, kElected);
        const Uuid uploadId = fresh.uploadState(id).me->uploadId;
        const std::string key = AudioUploader::transferKey(id, RecordingChannel::me);
        // Stages the channel once to learn its exact size, using the same trim plan as the
        // uploader, and then discards the file so that the run starts with an empty spool.
        const auto staged = fresh.store->stageChannelForUpload(
            RecordingChannel::me, id,
            AudioUploader::trimPlans(*fresh.store, fresh.store->item(id)).at(RecordingChannel::me));
        fresh.store->discardStaged(RecordingChannel::me, id);
        fresh.continuation->keep(
            key, AudioTransferResult{c.status, staged.byteCount + c.sizeOffset, std::nullopt});
        fresh.serveUploads();

        EXPECT_EQ(fresh.uploader().upload(id), Outcome::uploaded()) << c.name;

        EXPECT_EQ(fresh.server.requestCount("POST", testing::kUploaderPresignPath), c.finalizedOnly ? 0u : 1u)
            << c.name;
        EXPECT_EQ(fresh.server.requestCount("PUT", "/put/me"), c.finalizedOnly ? 0u : 1u) << c.name;
        EXPECT_EQ(fresh.server.requestCount("POST", testing::kUploaderFinalizePath), 1u) << c.name;
        // The upload id stays the same in all three cases, so sending the channel again after an
        // unusable completion does not mint a new one.
        EXPECT_EQ(testing::lastBodyOf(fresh.server, "POST", testing::kUploaderFinalizePath).at("uploadId"),
                  asciiLowercase(uploadId.string()))
            << c.name;
        // The completion is forgotten whether it was used or turned down, so a later run does not
        // judge it again.
        EXPECT_EQ(fresh.continuation->forgotten(), std::vector<std::string>{key}) << c.name;
        EXPECT_TRUE(fresh.uploadState(id).me->isFinalized) << c.name;
        EXPECT_TRUE(testing::entriesOf(fresh.spool()).empty()) << c.name;
    }
}

TEST_F(AudioUploaderTest, AKeptCompletionWhoseFinalizeFailsIsKeptForTheNextRun) {
    const auto id = world.recording(Sound::loud, Sound::absent, kElected);
    const std::string key = AudioUploader::transferKey(id, RecordingChannel::me);
    const auto staged = world.store->stageChannelForUpload(
        RecordingChannel::me, id,
        AudioUploader::trimPlans(*world.store, world.store->item(id)).at(RecordingChannel::me));
    world.store->discardStaged(RecordingChannel::me, id);
    world.continuation->keep(key, AudioTransferResult{200, staged.byteCount, std::nullopt});
    // The finalize is answered with a 503, which counts as passing, so the run goes to the ladder
    // after the PUT is already done.
    world.server.script("POST", testing::kUploaderFinalizePath, testing::LoopbackAnswer::withStatus(503));

    EXPECT_EQ(run(id), Outcome::failed(UploadPhase::awaitingReupload));

    // Forgetting the completion here would make the next run send the whole channel again. It may
    // be dropped once the finalize has succeeded.
    EXPECT_TRUE(world.continuation->forgotten().empty());
    EXPECT_EQ(presigns(), 0u);
    EXPECT_EQ(world.uploadState(id).me->bytesUploaded, staged.byteCount);
}

TEST_F(AudioUploaderTest, CancellingTransfersAsksTheTransportForBothChannelsMeFirst) {
    const auto scripted = std::make_shared<ScriptedAudioTransfer>();
    // This id belongs to no recording in the store, so the transfer keys have to come from the id
    // alone: the id, a dash and the channel name.
    const Uuid id = Uuid::random();

    world.uploader(scripted).cancelTransfers(id);

    EXPECT_EQ(scripted->cancelled(), (std::vector<std::string>{id.string() + "-me", id.string() + "-them"}));
}

}  // namespace
}  // namespace ruzovired
