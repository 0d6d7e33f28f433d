#pragma once

// Helpers shared by the tests of staging, the upload-side setters and the side files: a store
// fixture that makes recordings in a few states, counts the writes of "meta.json" and captures the
// store's log.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

#include "StoreTestKit.h"
#include "common/LogCapture.h"
#include "support/AtomicFile.h"

namespace ruzovired::testing {

// Permission checks mean nothing to root. When this process is root, the current test runs again
// in a child as the unprivileged user "nobody" (through setpriv), whose exit status is checked here,
// and the result is true: the caller then returns. Otherwise false: the caller runs its body.
inline bool reranUnprivileged() {
    if (::geteuid() != 0) {
        return false;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" + self.string() +
                                "' --gtest_filter=" + test->test_suite_name() + "." + test->name();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return true;
}

inline std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        entries.push_back(it->path());
    }
    return entries;
}

class SideStateFixture : public ::testing::Test, protected StoreFixture {
  protected:
    // A recording whose "me" channel holds one frame per chunk, finalized when asked.
    Uuid recording(const std::vector<std::vector<std::uint8_t>>& meChunks = {{1, 2, 3}},
                   bool finalized = true) {
        const auto id = store->begin("evt-1", std::nullopt).id;
        for (const auto& chunk : meChunks) {
            store->appendChannel(RecordingChannel::me, id, chunk);
        }
        if (finalized) {
            store->finalize(id, 60);
        }
        return id;
    }

    // How many times "meta.json" was written while the body ran (the writes still happen).
    template <class Body>
    int metaWritesDuring(Body&& body) {
        int writes = 0;
        store->setMetaWriteOverride([&](std::string_view bytes, const std::filesystem::path& file) {
            ++writes;
            writeFileAtomically(file, bytes);
        });
        try {
            body();
        } catch (...) {
            store->setMetaWriteOverride({});
            throw;
        }
        store->setMetaWriteOverride({});
        return writes;
    }

    std::filesystem::path spool() const { return root / ".spool"; }
    std::filesystem::path spoolCopy(const Uuid& id, std::string_view channel) const {
        return spool() / (id.string() + "-" + std::string(channel) + ".aac");
    }
};

}  // namespace ruzovired::testing
