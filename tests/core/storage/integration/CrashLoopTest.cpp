// Launch recovery after real crashes: a child process of this program appends encoded tone to both
// channels of a recording through the store, with the key in the Secret Service that scripts/test
// starts, and reports every append the store acknowledged on a pipe; the test kills it with SIGKILL
// at a random point and recovers. The seed is printed with every failure (ORVIK_CRASH_LOOP_SEED
// replays it).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../StoreTestKit.h"
#include "capture/CaptureSink.h"
#include "capture/encoding/AACEncoder.h"
#include "core/capture/AudioTestSupport.h"
#include "storage/KeychainRecordingKeyStore.h"
#include "storage/LibsecretRecordingKeyItem.h"
#include "storage/RecordingStore.h"

extern char** environ;

namespace ruzovired {
namespace {

// If this is set, the test program acts as the child. The value "recover" picks the recovery run;
// with other values it appends.
constexpr const char* kChildVariable = "ORVIK_CRASH_LOOP_CHILD";
// The descriptor on which the child finds the write end of the pipe. Parent and child are the same
// program, so both use this constant.
constexpr int kReportFd = 3;
constexpr double kRate = 48000;
constexpr int kRounds = 24;
const std::string kService(KeychainRecordingKeyStore::service);

constexpr const char* kNoKeyring =
    "no Secret Service on the session bus; scripts/test starts gnome-keyring for these tests";

// Each call makes a new key cache, so a second store has to get the key from the keyring and not
// from memory. The three callbacks share ownership of the item, which keeps it alive as long as
// the key store. Parent and child must pass the same account and lock file to meet on one key and
// one lock.
std::shared_ptr<KeychainRecordingKeyStore> keyringStore(const std::string& account,
                                                        const std::filesystem::path& lockFile) {
    auto item = std::make_shared<LibsecretRecordingKeyItem>(kService, account);
    return std::make_shared<KeychainRecordingKeyStore>(
        [item] { return item->lookup(); },
        [item](std::span<const std::uint8_t> bytes) { return item->store(bytes); },
        [item] { return item->remove(); }, std::make_shared<RecordingKeyCache>(), lockFile);
}

// One channel's tone as the encoder writes it, cut into the chunks the capture sink hands the
// store: whole ADTS frames, flushed once at least the sink's threshold is pending.
std::vector<std::vector<std::uint8_t>> sinkChunks(const std::vector<std::uint8_t>& stream) {
    // Begins with one empty chunk, so the loop has a last chunk to add to.
    std::vector<std::vector<std::uint8_t>> chunks(1);
    const auto frames = testing::adtsFrames(stream).value();
    for (const auto& frame : frames) {
        chunks.back().insert(chunks.back().end(), stream.begin() + static_cast<std::ptrdiff_t>(frame.offset),
                             stream.begin() + static_cast<std::ptrdiff_t>(frame.offset + frame.length));
        // Tested after a whole frame is added, so a chunk can pass the threshold but never splits
        // a frame. Say frames have 400 bytes and the threshold is 1000: the chunk closes at 1200.
        if (static_cast<std::int64_t>(chunks.back().size()) >= CaptureSink::defaultFlushEveryBytes) {
            chunks.emplace_back();
        }
    }
    // Left empty if the last frame filled a chunk, or if the stream had no frames. An empty chunk
    // would become an append without audio.
    if (chunks.back().empty()) {
        chunks.pop_back();
    }
    return chunks;
}

std::vector<std::uint8_t> tone(double seconds, double hz) {
    AACEncoder encoder(CaptureFormat{kRate, 1, 32, true, true, 4, 1});
    auto stream = encoder.encode(
        testing::floatBytes(testing::sineSamples(static_cast<std::size_t>(seconds * kRate), kRate, hz)));
    // The encoder still holds audio after the last input, and without this tail the stream would
    // end early.
    const auto tail = encoder.finish();
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
}

std::size_t frameCount(const std::vector<std::uint8_t>& chunk) {
    return testing::adtsFrames(chunk).value().size();
}

// The child: appends the chunks of both channels in turn and reports "<channel> <frames>" after
// each append the store returned from.
void appendUntilKilled() {
    // The parent has already begun the recording and passes its id, so this process only adds
    // audio to it. A report goes out after the append has returned, so a kill between the two
    // leaves more audio on disk than was reported, never less.
    const std::filesystem::path audio = std::getenv("ORVIK_CRASH_AUDIO");
    RecordingStore store(std::getenv("ORVIK_CRASH_ROOT"),
                         keyringStore(std::getenv("ORVIK_CRASH_ACCOUNT"), std::getenv("ORVIK_CRASH_LOCK")));
    const auto id = *Uuid::parse(std::getenv("ORVIK_CRASH_ITEM"));
    const auto me = sinkChunks(testing::readBytes(audio / "me.adts"));
    const auto them = sinkChunks(testing::readBytes(audio / "them.adts"));
    auto report = [](const std::string& line) {
        // Text and newline go out in one short write, which a pipe takes as a whole, so a kill
        // cannot leave half a line.
        const auto text = line + "\n";
        (void)!::write(kReportFd, text.data(), text.size());
    };
    try {
        // The channels take turns, so at the kill they are at most one append apart. The loop ends
        // with the shorter list, since the two tones need not give the same number of chunks.
        for (std::size_t i = 0; i < std::min(me.size(), them.size()); ++i) {
            store.appendChannel(RecordingChannel::me, id, me[i]);
            report("me " + std::to_string(frameCount(me[i])));
            store.appendChannel(RecordingChannel::them, id, them[i]);
            report("them " + std::to_string(frameCount(them[i])));
        }
        report("done");
    } catch (const std::exception& error) {
        // The parent fails the round on a line that starts with "error", so the cause shows up in
        // its output.
        report(std::string("error ") + error.what());
    }
}

// The other child: recovers the folder once and reports the counts and the lock flag.
void recoverOnce() {
    RecordingStore store(std::getenv("ORVIK_CRASH_ROOT"),
                         keyringStore(std::getenv("ORVIK_CRASH_ACCOUNT"), std::getenv("ORVIK_CRASH_LOCK")));
    std::string line;
    try {
        const auto report = store.recoverStranded();
        // Recovered, unuploadable, abandoned, deferred, then the lock flag. The parent compares
        // the line as text, so the order and the single spaces matter.
        line = std::to_string(report.recovered) + " " + std::to_string(report.unuploadable) + " " +
               std::to_string(report.abandoned) + " " + std::to_string(report.deferred) + " " +
               (report.lockHeldElsewhere ? "true" : "false") + "\n";
    } catch (const std::exception& error) {
        line = std::string("error ") + error.what() + "\n";
    }
    (void)!::write(kReportFd, line.data(), line.size());
}

TEST(CrashLoopChild, Run) {
    const char* mode = std::getenv(kChildVariable);
    // In a normal run of all tests the variable is not set and this one skips itself.
    if (mode == nullptr) {
        GTEST_SKIP() << "runs only as a child process of the crash loop";
    }
    if (std::string(mode) == "recover") {
        recoverOnce();
        // This child ends by itself, so the parent can wait for it without a kill.
        return;
    }
    // Returns when the chunks run out or an append fails. The process then stays, so its end is
    // always the parent's kill.
    appendUntilKilled();
    // Waits for its SIGKILL, as a recorder would still be running.
    for (;;) {
        ::pause();
    }
}

// Reads the child's report lines from the pipe.
class LineReader {
  public:
    // Takes ownership of the descriptor and closes it in the destructor. Copying is ruled out
    // because two readers would close the same descriptor.
    explicit LineReader(int fd) : fd_(fd) {}
    ~LineReader() { ::close(fd_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Nothing once the child has gone.
    std::optional<std::string> next() {
        for (;;) {
            // Looks in the buffer before reading, since one read can bring several lines or part
            // of one. After "me 43\nthem" it returns "me 43" and keeps "them" for the next call.
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                auto line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            char chunk[256];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            // A signal interrupted the read, which does not mean that the child is gone.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero means that no process holds the write end any more. Other errors end the
            // reading too, and text without a newline is dropped.
            if (got <= 0) {
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

  private:
    int fd_;
    std::string buffer_;
};

// Each test gets its own keyring account and scratch folder, so neither keys nor recordings carry
// over from one test to another.
class CrashLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        // A lookup serves as the probe. Only an unreachable service stops the test; a missing key
        // is normal here, since the account name is new.
        if (LibsecretRecordingKeyItem(kService, account).lookup().status ==
            KeychainStatus::serviceUnreachable) {
            // With this variable set, a missing keyring is a failure, so a run that counts on
            // these tests cannot pass by skipping them.
            if (std::getenv("ORVIK_REQUIRE_KEYRING") != nullptr) {
                FAIL() << kNoKeyring;
            }
            GTEST_SKIP() << kNoKeyring;
        }
        // The key is in the keyring before a child starts, so parent and child use the same one.
        // The tests also need it to open the audio files themselves.
        key = keys->loadOrCreateKey();
    }
    // The audio the appending child reads: more than twelve appends of each channel last.
    void writeTones() {
        testing::writeBytes(temp / "me.adts", tone(32, 440));
        testing::writeBytes(temp / "them.adts", tone(32, 620));
    }
    // Removes the key of this test's account. The result is ignored because there may be nothing
    // to remove, as after a skip.
    void TearDown() override { (void)LibsecretRecordingKeyItem(kService, account).remove(); }

    // Starts the child on the recording; its report pipe is the returned reader's.
    std::pair<pid_t, std::unique_ptr<LineReader>> spawnChild(const Uuid& id,
                                                             const std::string& mode = "append") {
        int ends[2];
        // Both ends close when the child program starts. The copy on kReportFd stays open, because
        // a duplicated descriptor does not inherit the flag.
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        environment.push_back(std::string(kChildVariable) + "=" + mode);
        environment.push_back("ORVIK_CRASH_AUDIO=" + temp.path().string());
        environment.push_back("ORVIK_CRASH_ROOT=" + root.string());
        environment.push_back("ORVIK_CRASH_ACCOUNT=" + account);
        environment.push_back("ORVIK_CRASH_LOCK=" + lock.string());
        environment.push_back("ORVIK_CRASH_ITEM=" + id.string());
        std::vector<char*> envp;
        // The pointers are taken once the list of strings is complete. Growing it afterwards could
        // move the strings and leave the pointers dangling.
        for (auto& text : environment) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        // The link leads to the running test program, so the child runs the same build, and the
        // filter limits it to the child test.
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=CrashLoopChild.Run";
        char* argv[] = {program.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Keeps the child's own test output out of the parent's.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // After the spawn the parent closes its copy of the write end. Otherwise the reader would
        // wait forever once the child is dead, because the pipe would still have a writer.
        posix_spawn_file_actions_adddup2(&actions, ends[1], kReportFd);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        return {pid, std::make_unique<LineReader>(ends[0])};
    }

    // The ADTS frames of a channel's plain audio, every frame of the file opened.
    std::size_t framesOnDisk(const Uuid& id, RecordingChannel channel) const {
        const auto file = root / id.string() / (std::string(rawValue(channel)) + ".aenc");
        // A kill before the first append of a channel can leave it without a file, which counts as
        // no frames.
        if (!std::filesystem::exists(file)) {
            return 0;
        }
        std::vector<std::uint8_t> audio;
        // Opens the encrypted chunks with the test's key and joins them, so the ADTS check runs
        // over the whole channel and would notice a cut frame at its end.
        for (const auto& chunk : testing::openAllFrames(file, *key, id, rawValue(channel))) {
            audio.insert(audio.end(), chunk.begin(), chunk.end());
        }
        const auto frames = testing::adtsFrames(audio);
        EXPECT_TRUE(frames) << rawValue(channel) << " does not end on a whole ADTS frame";
        return frames ? frames->size() : 0;
    }

    // Members are set up in the order they are declared: root and lock need temp, and keys needs
    // account and lock. Keep that order.
    std::string account = "recording-aes-256-crash-" + Uuid::random().string();
    testing::ScratchDir temp{true};  // in memory: every append is flushed
    std::filesystem::path root = temp / "recordings";
    std::filesystem::path lock = temp / "state" / "recording-key.lock";
    std::shared_ptr<KeychainRecordingKeyStore> keys = keyringStore(account, lock);
    std::optional<SymmetricKeyData> key;
};

// Every regular file under a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    // Paths relative to the root are the keys, so comparing two snapshots shows added, removed and
    // changed files.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), root).string()] = testing::readText(entry.path());
        }
    }
    return files;
}

std::int64_t roundedSeconds(std::size_t frames) {
    // An AAC frame holds 1024 samples. At 48000 a second, 117 frames are 2.496 s and give 2, while
    // 118 frames are 2.517 s and give 3.
    return std::llround(static_cast<double>(frames) * 1024 / kRate);
}

TEST_F(CrashLoop, EveryKilledRecordingIsRecoveredWithAtLeastItsAcknowledgedAudioOrAbandoned) {
    const char* replay = std::getenv("ORVIK_CRASH_LOOP_SEED");
    // The seed fixes how many reports each round waits for. The child's exact position at the kill
    // still depends on scheduling, so a replay can differ a little.
    const auto seed = replay != nullptr ? std::stoull(replay) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    writeTones();
    RecordingStore store(root, keys);
    int recovered = 0;

    // A failed ASSERT in a round leaves the test at once; the condition covers fatal failures from
    // elsewhere, such as a helper.
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto id = store.begin("crash-loop", std::nullopt).id;
        auto [pid, reports] = spawnChild(id);
        // Kill after this many acknowledged appends (0: as soon as it is started).
        const auto waitFor = std::uniform_int_distribution<int>(0, 12)(random);
        // Both channels start at 0, so one that never reported still compares as no audio.
        std::map<std::string, std::size_t> acknowledged{{"me", 0}, {"them", 0}};
        for (int seen = 0; seen < waitFor;) {
            const auto line = reports->next();
            // The child can finish, or go away, before the wanted number of reports. The round
            // then goes on with what was acknowledged so far.
            if (!line || *line == "done") {
                break;
            }
            ASSERT_FALSE(line->starts_with("error")) << *line;
            // "me 43" adds 43 frames to "me".
            const auto space = line->find(' ');
            acknowledged[line->substr(0, space)] += std::stoul(line->substr(space + 1));
            ++seen;
        }
        ::kill(pid, SIGKILL);
        // The wait makes sure that the child has ended before recovery starts, so nothing is
        // appending to the files any more.
        int status = 0;
        ::waitpid(pid, &status, 0);

        // Earlier rounds have already recovered or abandoned their recordings, so just this
        // round's one is counted and the sum is 1.
        const auto report = store.recoverStranded();
        EXPECT_EQ(report.recovered + report.abandoned, 1);
        EXPECT_EQ(report.unuploadable + report.deferred, 0);
        EXPECT_FALSE(report.lockHeldElsewhere);
        EXPECT_TRUE(store.list().corruptItemIds.empty());
        const auto item = store.item(id);
        const auto longestAcknowledged = std::max(acknowledged["me"], acknowledged["them"]);
        // Allowed only if neither channel had an acknowledged append. This happens when the kill
        // comes very early, and there is no audio to check then.
        if (report.abandoned == 1) {
            EXPECT_EQ(item.recovery, RecoveryOutcome::abandoned);
            EXPECT_EQ(longestAcknowledged, 0U) << "acknowledged audio was abandoned";
            continue;
        }
        ++recovered;
        EXPECT_EQ(item.recovery, RecoveryOutcome::uploadable);
        EXPECT_TRUE(item.isFinalized);
        EXPECT_FALSE(item.recoveryDroppedChannels);
        const auto me = framesOnDisk(id, RecordingChannel::me);
        const auto them = framesOnDisk(id, RecordingChannel::them);
        // "At least", because the last append may have reached the disk without its report.
        EXPECT_GE(me, acknowledged["me"]);
        EXPECT_GE(them, acknowledged["them"]);
        // The longer channel sets the duration: with 118 and 117 frames the item must say 3
        // seconds, not 2.
        EXPECT_EQ(item.durationSeconds, roundedSeconds(std::max(me, them)));
        EXPECT_GE(item.durationSeconds, roundedSeconds(longestAcknowledged));
        // One channel a round through the upload staging and ffprobe (each probe is a process).
        const auto channel =
            (round % 2 == 0 && me > 0) || them == 0 ? RecordingChannel::me : RecordingChannel::them;
        // Even rounds take "me" and odd rounds "them", each giving way to the other if it has no
        // frames. In round 3 with an empty "them", "me" is staged.
        const auto staged = store.stageChannelForUpload(channel, id);
        const auto probed = testing::probe(staged.url);
        ASSERT_TRUE(probed) << rawValue(channel) << " does not pass ffprobe";
        EXPECT_EQ(probed->codecName, "aac");
        EXPECT_EQ(probed->sampleRate, static_cast<int>(kRate));
        // One packet for each frame on disk, so staging neither loses nor adds audio.
        EXPECT_EQ(static_cast<std::size_t>(probed->packets), channel == RecordingChannel::me ? me : them);
        // Done in each recovered round, so staged files do not pile up over the loop.
        store.discardStaged(channel, id);
    }
    // With waits up to 12 appends nearly every round has audio; a loop that never recovers anything
    // tested nothing.
    EXPECT_GT(recovered, 0);
}

TEST_F(CrashLoop, ASecondProcessFindsTheLockHeldAndLeavesTheRunningRecordingAlone) {
    RecordingStore store(root, keys);
    // Nothing is stranded in a new folder, so the report equals a default one.
    EXPECT_EQ(store.recoverStranded(), RecordingStore::StrandedRecoveryReport{});
    const auto running = store.begin("running", std::nullopt).id;
    // One append and no finalize, so to another process this looks just like a recording left by a
    // crash. The lock is what tells them apart.
    store.appendChannel(RecordingChannel::me, running, tone(1, 440));
    const auto before = snapshot(root);

    // The id is a filler, since the recovering child does not read it.
    auto [pid, reports] = spawnChild(Uuid::random(), "recover");
    // Four zeros and a true flag: the child saw that the lock was held and handled no recording.
    EXPECT_EQ(reports->next(), "0 0 0 0 true");
    ::waitpid(pid, nullptr, 0);

    // Compares file names and bytes, so even a rewritten record with new content would show.
    EXPECT_EQ(snapshot(root), before);
    EXPECT_TRUE(store.item(running).isCaptureLive());
}

}  // namespace
}  // namespace ruzovired
