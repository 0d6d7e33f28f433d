// The agent's journal as a file: what a restarted agent reads back, and what it refuses to read.
#include "upload/UploadAgentJournal.h"

#include <gtest/gtest.h>

#include "common/DeepJson.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"

namespace ruzovired {
namespace {

// A transfer that was handed over and has no completion yet, with the fields a restarted agent
// would need.
UploadAgentJournal oneRunningTransfer() {
    UploadAgentJournal journal;
    UploadAgentJournal::Entry entry;
    entry.key = "recordings/r1/me.aac";
    entry.url = "https://uploads.example.com/r1?sig=1";
    entry.copy = std::filesystem::path("/tmp/r1-me.aac");
    entry.contentType = "audio/aac";
    entry.handedOverAt = 1000;
    journal.entries.push_back(entry);
    return journal;
}

TEST(UploadAgentJournalFile, AJournalNestedTooDeepReadsAsEmpty) {
    testing::TempDir dir;
    const auto file = dir / "journal.json";
    oneRunningTransfer().save(file);
    const auto readable = testing::readText(file);
    // Shows that the unaltered text loads as one entry, so an empty journal below is caused by the
    // nesting and not by a file that was unreadable from the start.
    ASSERT_EQ(UploadAgentJournal::load(file).entries.size(), 1U);

    for (const auto& c : testing::tooDeepVersionsOf(readable)) {
        // Each version overwrites the same file, so the cases do not build on one another.
        testing::writeText(file, c.text);
        EXPECT_TRUE(UploadAgentJournal::load(file).entries.empty()) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
