/*
 * Drives a RecordingStore through its own begin, append and finalize calls, so tests work on files
 * the store wrote itself, and can run a check in a forked child that has given up its user and
 * group rights. The members build on one another in declaration order: the temporary folder, the
 * root path inside it, the clock, then the store that uses both. Reordering them would break
 * construction.
 */
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/TempDir.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"

namespace ruzovired::testing {

// A real store in a temporary folder with a clock the test sets, and recordings made to order.
class LibraryStoreFixture {
  public:
    using Instant = std::chrono::system_clock::time_point;

    // Moves the clock to the given time and leaves it there for later store calls. A byte count of
    // zero skips that channel's append, and finalize = false leaves the recording open.
    RecordingItem record(const std::string& meeting, std::optional<std::string> title, Instant at,
                         std::int64_t meBytes = 16, std::int64_t themBytes = 24, bool finalize = true) {
        clock = at;
        const auto item = store->begin(meeting, std::move(title));
        if (meBytes > 0) {
            store->appendChannel(RecordingChannel::me, item.id, pattern(meBytes, 1));
        }
        if (themBytes > 0) {
            store->appendChannel(RecordingChannel::them, item.id, pattern(themBytes, 7));
        }
        if (finalize) {
            store->finalize(item.id, 600);
        }
        // Read again because the item from begin was taken before the audio and the finalizing.
        return store->item(item.id);
    }

    // Byte n is seed + 13n modulo 256, so seed 1 gives 1, 14, 27. Seeds 1 and 7 make the two
    // channels differ at every position.
    static std::vector<std::uint8_t> pattern(std::int64_t bytes, std::uint8_t seed) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
        for (std::size_t index = 0; index < data.size(); ++index) {
            data[index] = static_cast<std::uint8_t>(seed + index * 13);
        }
        return data;
    }

    std::filesystem::path folderOf(const Uuid& id) const { return root / id.string(); }

    // Runs the body as the unprivileged user "nobody" in a child process, the temporary folder
    // handed to that user first; returns what the body returned.
    std::string asNobody(const std::function<std::string()>& body) {
        std::filesystem::path top = temp.path();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
            ::lchown(entry.path().c_str(), kNobody, kNobody);
        }
        ::lchown(top.c_str(), kNobody, kNobody);
        int channel[2];
        if (::pipe(channel) != 0) {
            return "pipe failed";
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            // The user id goes last, since after it the process may no longer change its groups.
            // If a step fails the child exits without writing, and the caller gets an empty
            // string.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(2);
            }
            const auto answer = body();
            [[maybe_unused]] const auto written = ::write(channel[1], answer.data(), answer.size());
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string answer;
        char buffer[512];
        // Reading ends when no write end is open, which is why the parent closes its own first. It
        // comes before waitpid so that a child with a long answer cannot block on a full pipe
        // while the parent waits for it.
        for (ssize_t got = 0; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return answer;
    }

    static constexpr uid_t kNobody = 65534;

    TempDir temp;
    std::filesystem::path root = temp / "recordings";
    Instant clock = std::chrono::sys_days(std::chrono::year{2024} / 5 / 3) + std::chrono::hours(12);
    // The callback captures this and reads the clock at each call, so the fixture must stay at its
    // address while the store is in use.
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>(
        root, std::make_shared<InMemoryRecordingKeyStore>(), [this] { return clock; });
};

}  // namespace ruzovired::testing
