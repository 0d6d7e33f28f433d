#pragma once

// What the uploader's and the election's tests share: a real store in a temporary folder with
// recordings written through its capture operations (AAC audio), a real ledger file, a loopback
// workspace server that presigns, takes PUTs into sinks and finalizes, the API client of a paired
// device talking to it over real HTTP, the real routed transport, a wall clock set by hand and the
// captured event log.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "TransferTestKit.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "capture/encoding/AACEncoder.h"
#include "common/LogCapture.h"
#include "common/Patience.h"
#include "common/TextFiles.h"
#include "consent/AuthorizationStore.h"
#include "core/auth/ClientTestKit.h"
#include "core/capture/AudioTestSupport.h"
#include "core/storage/StoreTestKit.h"
#include "diagnostics/LogEvent.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "storage/RecordingStore.h"
#include "upload/AudioUploader.h"
#include "upload/ForegroundAudioTransfer.h"
#include "upload/RoutedAudioTransfer.h"
#include "upload/UploadState.h"
#include "upload/doubles/ScriptedAudioTransfer.h"

namespace ruzovired::testing {

inline constexpr const char* kUploaderPresignPath = "/api/ruzovired/audio/presign";
inline constexpr const char* kUploaderFinalizePath = "/api/ruzovired/audio/finalize";
inline constexpr const char* kUploaderReportPath = "/api/ruzovired/recordings";
inline constexpr const char* kUploaderMeetingExternalId = "evt-1";
inline constexpr const char* kUploaderMeetingId = "mtg-1";
inline constexpr const char* kUploaderAuthorizationId = "auth-1";
// 2026-03-14T09:26:53Z.
inline constexpr std::int64_t kUploaderEpochSeconds = 1'773'480'413;

// `seconds` of a 440 Hz sine encoded as the capture encodes the microphone: AAC in ADTS frames.
inline std::vector<std::uint8_t> uploaderSineAudio(double seconds) {
    AACEncoder encoder(CaptureFormat{48000, 1, 32, true, true, 4, 1});
    auto stream = encoder.encode(floatBytes(sineSamples(static_cast<std::size_t>(seconds * 48000), 48000)));
    const auto tail = encoder.finish();
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
}

// How one channel of a test recording sounds.
enum class UploaderChannelSound {
    absent,  // no audio at all: no upload entry
    loud,    // audio, and an envelope loud throughout
    silent,  // audio, and an envelope silent throughout
};

// The last JSON body of that method and path; an empty object when there was none.
inline nlohmann::json lastBodyOf(const LoopbackServer& server, const std::string& method,
                                 const std::string& path) {
    const auto requests = server.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        if (it->method == method && it->path() == path) {
            return nlohmann::json::parse(it->body);
        }
    }
    return nlohmann::json::object();
}

inline std::vector<LogEvent::UploadPhaseChanged> uploadPhaseEvents(const CapturingEventLog& log) {
    std::vector<LogEvent::UploadPhaseChanged> phases;
    for (const auto& event : log.events()) {
        if (const auto* phase = std::get_if<LogEvent::UploadPhaseChanged>(&event.payload())) {
            phases.push_back(*phase);
        }
    }
    return phases;
}

// Spins (never sleeping) until the condition holds; CTest's timeout ends a wait that never gets there.
template <class Condition>
bool eventuallyTrue(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

class UploaderWorld {
  public:
    using Instant = std::chrono::system_clock::time_point;

    explicit UploaderWorld(bool inMemoryFolder = false) : temp(inMemoryFolder) {
        storePairing(*credentials);
        ledger.save(
            RecordingAuthorization{kUploaderAuthorizationId, kUploaderMeetingId, std::nullopt,
                                   wallNow() - std::chrono::hours(1), wallNow() + std::chrono::hours(4),
                                   false, std::nullopt, std::nullopt},
            kUploaderMeetingExternalId);
    }

    Instant wallNow() const { return Instant(std::chrono::seconds(wallSeconds.load())); }
    AudioUploader::Clock wallClock() {
        return [this] { return wallNow(); };
    }

    AudioUploader uploader(std::shared_ptr<AudioTransferring> transport = nullptr) {
        return AudioUploader(store, api, ledger, transport ? transport : routed, wallClock(), events);
    }

    // A finalized recording of the meeting, bound to its authorization unless told otherwise, with
    // the role set when one is given.
    Uuid recording(UploaderChannelSound me, UploaderChannelSound them, std::optional<RecordingRole> role,
                   bool bound = true, double seconds = 3) {
        const Uuid id = store->begin(kUploaderMeetingExternalId, "Weekly sync").id;
        writeChannel(id, RecordingChannel::me, me, seconds);
        writeChannel(id, RecordingChannel::them, them, seconds);
        store->finalize(id, static_cast<std::int64_t>(seconds));
        if (bound) {
            store->bindAuthorization(id, kUploaderAuthorizationId, kUploaderMeetingId, std::nullopt);
        }
        if (role) {
            store->setRole(*role, id);
        }
        return id;
    }

    // A finalized, bound, elected recording whose "me" channel is `bytes` plain bytes appended
    // without an envelope: staged whole, byte for byte.
    Uuid plainRecording(std::int64_t bytes) {
        const Uuid id = store->begin(kUploaderMeetingExternalId, std::nullopt).id;
        const std::vector<std::uint8_t> block(1 << 20, 0x41);
        for (std::int64_t written = 0; written < bytes;) {
            const auto length =
                std::min<std::int64_t>(bytes - written, static_cast<std::int64_t>(block.size()));
            store->appendChannel(RecordingChannel::me, id,
                                 std::span(block.data(), static_cast<std::size_t>(length)));
            written += length;
        }
        store->finalize(id, 60);
        store->bindAuthorization(id, kUploaderAuthorizationId, kUploaderMeetingId, std::nullopt);
        store->setRole(RecordingRole::elected, id);
        return id;
    }

    void writeChannel(const Uuid& id, RecordingChannel channel, UploaderChannelSound sound, double seconds) {
        if (sound == UploaderChannelSound::absent) {
            return;
        }
        const auto audio = uploaderSineAudio(seconds);
        // Pieces that do not line up with the ADTS frames, as capture writes them.
        for (std::size_t at = 0; at < audio.size(); at += 3000) {
            const auto end = std::min(audio.size(), at + 3000);
            store->appendChannel(channel, id,
                                 std::span<const std::uint8_t>(audio.data() + at, audio.data() + end));
        }
        const float peak = sound == UploaderChannelSound::loud ? 0.5F : 0.0F;
        store->writeEnvelope(
            ChannelEnvelope{0.05, std::vector<float>(static_cast<std::size_t>(seconds * 20), peak)}, channel,
            id);
    }

    // The stored upload's phase, attempt and notBefore set; the channel records stay.
    void scheduleUpload(const Uuid& id, UploadPhase phase, std::int64_t attempt = 0,
                        std::optional<Instant> notBefore = std::nullopt) {
        auto state = uploadState(id);
        state.phase = phase;
        state.attempt = attempt;
        state.notBefore = notBefore;
        store->setUploadState(state, id);
    }

    UploadState uploadState(const Uuid& id) const { return store->item(id).upload.value_or(UploadState{}); }
    std::string meta(const Uuid& id) const { return readText(root / id.string() / "meta.json"); }
    std::filesystem::path spool() const { return root / ".spool"; }

    // The SHA-256 of the channel as this run's plans stage it.
    Sha256::Digest stagedDigest(const Uuid& id, RecordingChannel channel) {
        const auto item = store->item(id);
        const auto plans = AudioUploader::trimPlans(*store, item);
        const auto plan = plans.find(channel);
        const auto staged = store->stageChannelForUpload(
            channel, id, plan == plans.end() ? std::nullopt : std::optional(plan->second));
        const auto digest = sha256(readText(staged.url));
        store->discardStaged(channel, id);
        return digest;
    }

    // The server presigns every channel to "/put/<channel>" on itself, sinks those PUTs with
    // `putStatus`, and finalizes with the length of the last body it took whole. The presign of
    // `heldChannel` waits for releaseHeld().
    void serveUploads(int putStatus = 200, std::optional<std::string> heldChannel = std::nullopt) {
        server.respond("POST", kUploaderPresignPath, [this, heldChannel](const RecordedRequest& request) {
            const auto body = nlohmann::json::parse(request.body);
            const std::string channel = body.at("channel");
            auto answer =
                LoopbackAnswer::json(200, nlohmann::json{{"uploadId", body.at("uploadId")},
                                                         {"objectKey", "k/" + channel},
                                                         {"signedUrl", server.baseURL() + "/put/" + channel},
                                                         {"channel", channel}}
                                              .dump());
            return channel == heldChannel ? answer.heldUntilReleased() : answer;
        });
        server.sinkPuts("/put/me", PutSink{putStatus, std::nullopt, std::nullopt, std::nullopt});
        server.sinkPuts("/put/them", PutSink{putStatus, std::nullopt, std::nullopt, std::nullopt});
        server.respond("POST", kUploaderFinalizePath, [this](const RecordedRequest&) {
            std::int64_t length = 0;
            for (const auto& put : server.sunkPuts()) {
                if (put.complete) {
                    length = put.length;
                }
            }
            return LoopbackAnswer::json(200, nlohmann::json{{"bytesUploaded", length}}.dump());
        });
    }

    // The methods and paths the server saw, in order, PUT sinks included.
    std::vector<std::string> exchange() const {
        std::vector<std::string> seen;
        for (const auto& request : server.requests()) {
            seen.push_back(request.method + " " + request.path());
        }
        return seen;
    }

    LogCapture log;
    ScratchDir temp;
    std::filesystem::path root = temp.path() / "recordings";
    std::shared_ptr<InMemoryRecordingKeyStore> keys =
        std::make_shared<InMemoryRecordingKeyStore>(keyOfByte(0x5a));
    std::atomic<std::int64_t> wallSeconds{kUploaderEpochSeconds};
    std::shared_ptr<RecordingStore> store =
        std::make_shared<RecordingStore>(root, keys, [this] { return wallNow(); });
    AuthorizationStore ledger{temp.path() / "authorizations.json"};

    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    LoopbackClient loopback{server, credentials};
    std::shared_ptr<OrvikAPIClient> api = loopback.client(0);

    TransferTestClocks clocks;
    std::shared_ptr<ForegroundAudioTransfer> foreground =
        std::make_shared<ForegroundAudioTransfer>(clocks.options());
    std::shared_ptr<ScriptedAudioTransfer> continuation = std::make_shared<ScriptedAudioTransfer>();
    std::shared_ptr<RoutedAudioTransfer> routed =
        std::make_shared<RoutedAudioTransfer>(foreground, continuation);
    std::shared_ptr<CapturingEventLog> events = std::make_shared<CapturingEventLog>();
};

}  // namespace ruzovired::testing
