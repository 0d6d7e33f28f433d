// A meeting of the development server recorded end to end: the central model with the
// application's own wiring, paired in the desktop keyring, arms the meeting from its first poll,
// starts it on time, records the test sound server and reports the recording.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/launch/LaunchTestSupport.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/URLSessionTransport.h"
#include "capture/MicRecorder.h"
#include "capture/SystemAudioTap.h"
#include "common/DevServerPairing.h"
#include "common/DevServerProcess.h"
#include "common/KeyringSession.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"
#include "configuration/DevelopmentTrust.h"
#include "consent/AuthorizationStore.h"
#include "consent/ConsentStore.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/RecordingEventLog.h"
#include "launch/ModelShellBinding.h"
#include "launch/QuitCoordinator.h"
#include "model/CaptureFactories.h"
#include "model/MenuBarModel.h"
#include "model/ModelDependencies.h"
#include "model/ModelFlowMap.h"
#include "model/ThreadPerTaskExecutor.h"
#include "model/arming/ArmedStarts.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/services/ServerStack.h"
#include "model/stopping/RecordingStopFlow.h"
#include "storage/RecordingStore.h"
#include "support/QtEventLoopExecutor.h"
#include "support/Uuid.h"
#include "updates/ClientTooOldWindowController.h"

#ifndef ORVIK_DEV_SERVER
#error "the build names the development server in ORVIK_DEV_SERVER"
#endif

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

constexpr const char* armedMeetingId = "e2e-armed-sync";
constexpr int armedRate = 48000;

// The development server's meeting, 3 s after the first poll, that this computer reports as an
// observer (so nothing uploads and the audio stays for the test to read).
nlohmann::json armedScenario() {
    return {{"user",
             {{"id", "7d2e4c1a-5b3f-4e08-9c6d-1a2b3c4d5e6f"},
              {"email", "rec@orvik-ruzovired.invalid"},
              {"displayName", "Riley Recorder"}}},
            {"workspace",
             {{"id", "3a9f1e7c-2d4b-4c6a-8e1f-0b2c3d4e5f60"},
              {"name", "Recording workspace"},
              {"role", "member"}}},
            {"meeting",
             {{"serverId", "6f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b"},
              {"startsInSeconds", 3},
              {"fromFirstPoll", true},
              {"durationSeconds", 600},
              {"row",
               {{"externalId", armedMeetingId},
                {"title", "Armed sync"},
                {"attendeeSetHash", "e2e-attendees"},
                {"attendees", {{{"email", "rec@orvik-ruzovired.invalid"}, {"name", "Riley Recorder"}}}},
                {"isInternal", true}}}}},
            {"election", {{"role", "observer"}}},
            {"notes", {{"decisions", 0}, {"followUps", 0}, {"hasSummary", false}}}};
}

std::filesystem::path writtenScenario(const std::filesystem::path& folder) {
    const auto file = folder / "armed-scenario.json";
    std::ofstream(file) << armedScenario().dump(2);
    return file;
}

// One channel decoded by ffmpeg to 48 kHz mono float samples.
std::vector<float> decodedSamples(const std::filesystem::path& aac) {
    testing::ChildProcess decoder({"ffmpeg", "-v", "error", "-i", aac.string(), "-f", "f32le", "-ac", "1",
                                   "-ar", std::to_string(armedRate), "-"},
                                  {}, true);
    const std::string bytes = decoder.readAll();
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return decoder.wait() == 0 ? samples : std::vector<float>{};
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The application's pieces around a paired keyring and the development server: a 440 Hz call on
// the sound server's output, a 1 kHz voice on its microphone, a stored `record` answer for the
// scenario's meeting; the model is built as the application builds it, on a folder of the test's
// own. Holds the sound server for the whole test so that no other program's tones mix in.
class ArmedRecording : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::launchTestApplication();
        ORVIK_REQUIRE_KEYRING_SESSION();
        ORVIK_REQUIRE_PULSE_SERVER(pulse);
        soundLock.emplace(pulse);
        voice.emplace(pulse.fifo, 1000);
        // A listener that keeps the microphone running, as a real one does: an idle pipe source stops
        // reading, and the voice then waits in the pipe to be read at once when the recording opens it.
        listener.emplace(std::vector<std::string>{"pacat", "--record", "--device=mic", "/dev/null"});
        call.emplace(std::vector<std::string>{"paplay", "--device=call_out",
                                              testing::toneFile(folder.path(), 440, 120).string()});

        std::filesystem::create_directories(folder.path() / "server");
        server.emplace(folder.path() / "server", ORVIK_DEV_SERVER, writtenScenario(folder.path()).string());
        ASSERT_TRUE(server->waitUntilReady()) << server->logText();
        testing::DevServerPairing::pair(
            *server, std::make_shared<URLSessionTransport>(DevelopmentTrust(server->authority())), keyring);

        const auto support = folder.path() / "support";
        ConsentStore(support / "recordings" / "consent.json")
            .save(ConsentDecision(armedMeetingId, ConsentOutcome::record, std::string("e2e-attendees"),
                                  std::chrono::system_clock::now(),
                                  MeetingDecisions::currentDisclosureTextVersion));

        const std::shared_ptr<Executor> mainExecutor(std::shared_ptr<Executor>(),
                                                     &QtEventLoopExecutor::main());
        auto deps = ModelDependencies::production(
            mainExecutor, background,
            AppEnvironment::from({{"CFBundleIdentifier", service},
                                  {"ORVIKAPIBaseURL", server->apiBase()},
                                  {"ORVIKUpdateFeedURL", "https://updates.example.test/appcast.xml"},
                                  {"ORVIKSupabaseURL", server->authBase()},
                                  {"ORVIKSupabaseAnonKey", testing::LoopbackClient::anonKey}}),
            DevelopmentTrust(server->authority()), ClientTooOldWindowController::latchHook());
        deps.supportDirOverride = support;
        model = std::make_unique<MenuBarModel>(std::move(deps));
        model->eventLog()->attach(events);
        model->start();
        binding = std::make_unique<ModelShellBinding>(*model);
    }

    void TearDown() override {
        binding.reset();
        if (model) {
            model->flowMap().serverStack().stopCapturePipeline();
            model.reset();
        }
        try {
            keyring.deleteAll();
        } catch (const std::exception&) {
            // Nothing left to delete.
        }
    }

    // As long as CTest lets the test run: a sanitizer build on a loaded machine is slow to start.
    bool eventually(const std::function<bool()>& condition) const {
        return testing::turnLoopUntil(condition, std::nullopt, [this] {
            const std::string serverLog = server->logText();
            return "armed starts " + std::to_string(model->flowMap().armedStarts().tasks().size()) +
                   ", last error " + model->lastError().value_or("none") + ", the server's log ends: " +
                   serverLog.substr(serverLog.size() > 600 ? serverLog.size() - 600 : 0);
        });
    }

    // How many lines of the server's log begin with this text.
    std::size_t serverLogged(const std::string& start) const {
        const std::string text = "\n" + server->logText();
        std::size_t count = 0;
        for (auto at = text.find("\n" + start); at != std::string::npos;
             at = text.find("\n" + start, at + 1)) {
            ++count;
        }
        return count;
    }

    bool recordingArmedMeeting() const {
        const auto& session = model->recordingSession();
        return model->recordingMeetingId() == std::string(armedMeetingId) && session && session->isRunning();
    }

    // Both channels of the running engine hold this many seconds of sound.
    static bool captured(double seconds) {
        const auto sources = CaptureFactories::pendingSources();
        const auto frames = static_cast<std::uint64_t>(seconds * armedRate);
        return sources && sources->microphone->framesCaptured() >= frames &&
               sources->tap->framesCaptured() >= frames;
    }

    std::optional<RuzoviredMeeting> polledMeeting() const {
        for (const auto& meeting : model->lastPolledMeetings()) {
            if (meeting.externalId == armedMeetingId) {
                return meeting;
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> stopEvents() const {
        std::vector<std::string> lines;
        for (const auto& event : events->events()) {
            if (event.kind() != "captureStopped") {
                continue;
            }
            std::string line(event.kind());
            for (const auto& [key, value] : event.fields()) {
                line += " " + std::string(key) + "=" + value;
            }
            lines.push_back(line);
        }
        return lines;
    }

    nlohmann::json metaOf(const RecordingItem& item) const {
        return nlohmann::json::parse(readAll(model->flowMap().serverStack().recordingStore()->rootURL() /
                                             item.id.string() / "meta.json"),
                                     nullptr, false);
    }

    std::vector<RecordingItem> recordings() const {
        return model->flowMap().serverStack().recordingStore()->list().items;
    }

    testing::TempDir folder;
    std::optional<testing::PulseServerLock> soundLock;
    std::optional<testing::FifoWriter> voice;
    std::optional<testing::ChildProcess> listener;
    std::optional<testing::ChildProcess> call;
    std::optional<testing::DevServerProcess> server;
    std::string service = "ai.brenvale.ruzovired.armed-" + Uuid::random().string();
    KeychainCredentialStore keyring{service, true};
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
    // Declared before the model: closures still running on it are waited for after the model goes.
    std::shared_ptr<ThreadPerTaskExecutor> background = std::make_shared<ThreadPerTaskExecutor>();
    std::unique_ptr<MenuBarModel> model;
    std::unique_ptr<ModelShellBinding> binding;
};

TEST_F(ArmedRecording, theArmedMeetingIsMintedAtItsStartRecordedFourSecondsAndReportedOnce) {
    ASSERT_TRUE(eventually([&] { return model->flowMap().armedStarts().tasks().contains(armedMeetingId); }))
        << server->logText();
    const auto meeting = polledMeeting();
    ASSERT_TRUE(meeting && meeting->startsAt);
    EXPECT_FALSE(model->recordingSession() && model->recordingSession()->isRunning()) << "armed, not started";

    ASSERT_TRUE(eventually([&] { return recordingArmedMeeting(); })) << server->logText();
    const auto recordingSince = std::chrono::steady_clock::now();
    EXPECT_GE(std::chrono::system_clock::now(), *meeting->startsAt) << "never before the meeting starts";
    EXPECT_EQ(serverLogged("orvik-dev-server: POST /api/ruzovired/recording-authorization "), 1u);
    EXPECT_EQ(serverLogged("orvik-dev-server: POST /api/ruzovired/recording-authorization 200\n"), 1u);
    const auto minted = model->flowMap().serverStack().authorizations()->record(armedMeetingId);
    ASSERT_TRUE(minted);
    EXPECT_GE(minted->assertedAt, *meeting->startsAt);
    EXPECT_LT(minted->assertedAt, *meeting->startsAt + 3s) << "minted as the meeting starts";

    // Both channels have sound before the four seconds are up; the recording itself runs by the clock.
    ASSERT_TRUE(eventually([] { return captured(1); }));
    ASSERT_TRUE(eventually([&] { return std::chrono::steady_clock::now() >= recordingSince + 4s; }));
    model->stopRecording(CaptureStopReason::requested);
    EXPECT_TRUE(model->flowMap().recordingStop().underWay()) << "sealed on a worker, not on the main thread";
    ASSERT_TRUE(eventually([&] { return !model->flowMap().recordingStop().underWay(); }));
    // Nothing is captured before the mint or after the stop has ended: the most a channel can hold.
    const double mostSeconds =
        std::chrono::duration<double>(std::chrono::system_clock::now() - minted->assertedAt).count();
    EXPECT_FALSE(model->recordingSession()->isRunning());
    EXPECT_EQ(model->recordingMeetingId(), std::nullopt);

    const auto items = recordings();
    ASSERT_EQ(items.size(), 1u);
    const auto meta = metaOf(items.front());
    ASSERT_TRUE(meta.is_object());
    EXPECT_EQ(meta.value("isFinalized", false), true);
    EXPECT_EQ(meta.value("meetingExternalId", ""), armedMeetingId);
    EXPECT_EQ(meta.value("authorizationId", ""), minted->authorizationId);

    struct ChannelCase {
        const char* name;
        RecordingChannel channel;
        double dominantHz;
        double otherHz;
    };
    for (const auto& channel : {ChannelCase{"them", RecordingChannel::them, 440, 1000},
                                ChannelCase{"me", RecordingChannel::me, 1000, 440}}) {
        const auto staged = model->flowMap().serverStack().recordingStore()->stageChannelForUpload(
            channel.channel, items.front().id);
        const auto samples = decodedSamples(staged.url);
        model->flowMap().serverStack().recordingStore()->discardStaged(channel.channel, items.front().id);
        // A busy machine delivers the stop late, never early: the stop's own end bounds it.
        const double seconds = static_cast<double>(samples.size()) / armedRate;
        EXPECT_GE(seconds, 3.5) << channel.name;
        EXPECT_LE(seconds, mostSeconds + 0.5) << channel.name;
        EXPECT_GT(testing::peakOf(samples), 0.1F) << channel.name;
        EXPECT_NEAR(testing::dominantFrequency(samples), channel.dominantHz, 10) << channel.name;
        EXPECT_LT(testing::powerAt(samples, channel.otherHz),
                  testing::powerAt(samples, channel.dominantHz) / 100)
            << channel.name;
    }

    // The report settles the recording's role; nothing reports it again.
    ASSERT_TRUE(eventually([&] {
        const auto now = recordings();
        return now.size() == 1 && now.front().role == RecordingRole::observer;
    })) << server->logText();
    EXPECT_EQ(serverLogged("orvik-dev-server: POST /api/ruzovired/recordings "), 1u) << server->logText();
    EXPECT_EQ(serverLogged("orvik-dev-server: POST /api/ruzovired/recordings 200\n"), 1u);
    EXPECT_EQ(stopEvents(), std::vector<std::string>{"captureStopped reason=requested outcome=saved"});
}

TEST_F(ArmedRecording, aQuitRequestedWhileTheArmedMeetingRecordsFinalizesItAsRequested) {
    ASSERT_TRUE(eventually([&] { return recordingArmedMeeting(); })) << server->logText();
    ASSERT_TRUE(eventually([] { return captured(1); }));
    const ShellHooks hooks = binding->hooks();
    QuitSequence sequence;
    sequence.settlePendingAutoStop = hooks.settlePendingAutoStop;
    sequence.stopRecording = hooks.stopRecordingRequested;
    sequence.hasForegroundTransfers = &QuitSequence::productionHasForegroundTransfers;
    sequence.handoff = QuitSequence::productionHandoff();
    bool loopEnded = false;
    QuitCoordinator quit(std::move(sequence), [&loopEnded] { loopEnded = true; });

    quit.requestQuit();
    ASSERT_TRUE(eventually([&] { return loopEnded; }));
    EXPECT_FALSE(model->recordingSession()->isRunning());
    const auto items = recordings();
    ASSERT_EQ(items.size(), 1u);
    const auto meta = metaOf(items.front());
    ASSERT_TRUE(meta.is_object());
    EXPECT_EQ(meta.value("isFinalized", false), true);
    EXPECT_EQ(meta.value("meetingExternalId", ""), armedMeetingId);
    EXPECT_EQ(stopEvents(), std::vector<std::string>{"captureStopped reason=requested outcome=saved"});
}

}  // namespace
}  // namespace ruzovired
