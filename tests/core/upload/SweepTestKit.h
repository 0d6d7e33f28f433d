#pragma once

// What the tests of the repair and outcome sweeps share: the real API client (no transient retries)
// over HTTP to a loopback server, a real recording store in a temporary folder with its key in
// memory, a real authorization ledger file beside it, a wall clock set by hand and the system log
// captured.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/LogCapture.h"
#include "common/TextFiles.h"
#include "consent/AuthorizationStore.h"
#include "core/auth/ClientTestKit.h"
#include "core/storage/SideStateTestKit.h"
#include "core/storage/StoreTestKit.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "storage/RecordingStore.h"
#include "upload/UploadState.h"

namespace ruzovired::testing {

class SweepFixture : public ::testing::Test {
  protected:
    using Instant = std::chrono::system_clock::time_point;

    SweepFixture() { storePairing(*credentials); }

    // A wall clock the test sets.
    std::function<Instant()> clock() {
        return [this] { return wallNow.load(); };
    }

    // A finalized recording of the meeting with one frame of "me" audio, bound to the server meeting
    // when one is given, holding the upload state when one is given.
    Uuid finishedRecording(const std::string& meetingExternalId, const std::optional<UploadState>& state,
                           const std::optional<std::string>& meetingId = std::nullopt) {
        const auto id = store->begin(meetingExternalId, std::nullopt).id;
        store->appendChannel(RecordingChannel::me, id, bytesOf("audio of " + meetingExternalId));
        store->finalize(id, 60);
        if (meetingId) {
            store->bindAuthorization(id, "auth-" + *meetingId, *meetingId, std::nullopt);
        }
        if (state) {
            store->setUploadState(*state, id);
        }
        return id;
    }
    // The ids in the order the store lists them (newest first): the order a sweep visits them.
    std::vector<Uuid> inListingOrder(std::vector<Uuid> ids) {
        std::vector<Uuid> listed;
        for (const auto& item : store->list().items) {
            if (std::find(ids.begin(), ids.end(), item.id) != ids.end()) {
                listed.push_back(item.id);
            }
        }
        return listed;
    }
    UploadState storedState(const Uuid& id) { return store->item(id).upload.value(); }
    std::string metaOf(const Uuid& id) const { return disk.meta(id); }

    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    LoopbackClient loopback{server, credentials};
    std::shared_ptr<OrvikAPIClient> api = loopback.client(0);
    StoreFixture disk;
    std::shared_ptr<RecordingStore> store{std::move(disk.store)};
    AuthorizationStore ledger{disk.temp.path() / "authorizations.json"};
    std::atomic<Instant> wallNow{Instant(std::chrono::seconds(1741950000))};
    LogCapture log;
};

}  // namespace ruzovired::testing
