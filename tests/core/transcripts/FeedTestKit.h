#pragma once

// What the tests of both feed loops share: the real API client over HTTP to a loopback server, a
// real recording store in a temporary folder with its key in memory, a real authorization ledger
// beside it, a wall clock set by hand and the system log captured.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/LogCapture.h"
#include "common/TextFiles.h"
#include "consent/AuthorizationStore.h"
#include "core/auth/ClientTestKit.h"
#include "core/storage/SideStateTestKit.h"
#include "core/storage/StoreTestKit.h"
#include "meetings/MeetingTimestamp.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "storage/RecordingFolderFiles.h"
#include "storage/RecordingStore.h"
#include "transcripts/FeedDrainOutcome.h"

namespace ruzovired {

template <class Counts>
void PrintTo(const FeedDrainOutcome<Counts>& outcome, std::ostream* out) {
    using Kind = typename FeedDrainOutcome<Counts>::Kind;
    switch (outcome.kind()) {
        case Kind::drained:
            *out << "drained(" << ::testing::PrintToString(*outcome.counts()) << ")";
            return;
        case Kind::transient:
            *out << "transient(\"" << outcome.message() << "\")";
            return;
        case Kind::refused:
            *out << "refused(\"" << outcome.message() << "\")";
            return;
        case Kind::suppressed:
            *out << "suppressed";
            return;
        case Kind::rateLimited:
            *out << "rateLimited";
            return;
        case Kind::alreadyDraining:
            *out << "alreadyDraining";
            return;
        case Kind::shutDown:
            *out << "shutDown";
            return;
    }
}

namespace testing {

using Instant = std::chrono::system_clock::time_point;

// "2025-03-14T12:00:00.000Z" as an instant; the text must parse.
inline Instant instantAt(std::string_view text) {
    return MeetingTimestamp::parse(text).value();
}

class FeedFixture : public ::testing::Test {
  protected:
    FeedFixture() { storePairing(*credentials); }

    // A wall clock the test sets; safe to read from a draining thread.
    std::function<Instant()> clock() {
        return [this] { return wallNow.load(); };
    }

    // A recording with one frame of "me" audio, finalized unless asked not to, bound to the server
    // meeting when one is given.
    Uuid recording(const std::string& meetingExternalId, std::optional<std::string> meetingId,
                   bool finalized = true, std::optional<std::string> title = std::nullopt) {
        const auto id = store->begin(meetingExternalId, std::move(title)).id;
        store->appendChannel(RecordingChannel::me, id, bytesOf("audio of " + meetingExternalId));
        if (finalized) {
            store->finalize(id, 60);
        }
        if (meetingId) {
            store->bindAuthorization(id, "auth-" + *meetingId, *meetingId, std::nullopt);
        }
        return id;
    }
    // A drain, and a second one started while the first waits for its page (an empty one, held until
    // then): the second's outcome, then the first's.
    template <class Loop>
    std::pair<typename Loop::DrainOutcome, typename Loop::DrainOutcome> overlappingDrains(
        Loop& loop, const char* path, std::string emptyPage) {
        server.respond("GET", path, [emptyPage](const RecordedRequest&) {
            return LoopbackAnswer::json(200, emptyPage).heldUntilReleased();
        });
        auto first = std::async(std::launch::async, [&loop] { return loop.drain(); });
        EXPECT_TRUE(server.waitForHeld(1));
        auto second = loop.drain();
        server.releaseHeld();
        return {second, first.get()};
    }
    std::filesystem::path transcriptFile(const Uuid& id) const {
        return disk.file(id, kRecordingTranscriptFile);
    }

    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    LoopbackClient loopback{server, credentials};
    std::shared_ptr<OrvikAPIClient> api = loopback.client();
    StoreFixture disk;
    std::shared_ptr<RecordingStore> store{std::move(disk.store)};
    AuthorizationStore ledger{disk.temp.path() / "state" / "authorizations.json"};
    std::atomic<Instant> wallNow{instantAt("2025-03-14T12:00:00.000Z")};
    LogCapture log;
};

}  // namespace testing
}  // namespace ruzovired
