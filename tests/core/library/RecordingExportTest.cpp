/*
 * Exports recordings from a store in a temporary directory and checks the file names, the bytes
 * and what is left in the folder after a failure. The fixture's library works on the same store
 * that the tests fill, so exported files can be compared with what readChannel returns. Failure
 * tests list the out folder, since a failed export must leave it as it was.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/library/LibraryStoreFixture.h"
#include "library/RecordingExport.h"
#include "library/RecordingLibrary.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/Sha256.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so it shows up as a mismatch.
std::string exportTestRead(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> exportTestNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so lists from before and after an export can be compared
    // only once sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// The bases are built before the members, so store and temp are ready when library and out are
// initialised; the out folder itself is made in SetUp.
class RecordingExportTest : public ::testing::Test, protected testing::LibraryStoreFixture {
  protected:
    void SetUp() override { std::filesystem::create_directories(out); }

    RecordingLibrary library{store, LibraryThreshold::defaultWarningBytes};
    ZoneCalendar berlin = *ZoneCalendar::named("Europe/Berlin");
    // 14:07 in Berlin on 3 May 2024.
    Instant made = std::chrono::sys_days(std::chrono::year{2024} / 5 / 3) + 12h + 7min;
    std::filesystem::path out = temp / "export";
};

TEST_F(RecordingExportTest, BothChannelsAreWrittenAsTheStoreReadsThemUnderASafeName) {
    const auto item = record("evt-1", "Q3: plan/review", made);

    const auto written = library.exportRecording(item.id, out, berlin);

    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], out / "Q3- plan-review 2024-05-03 14.07 (me).aac");
    EXPECT_EQ(written[1], out / "Q3- plan-review 2024-05-03 14.07 (them).aac");
    const auto me = store->readChannel(RecordingChannel::me, item.id);
    const auto them = store->readChannel(RecordingChannel::them, item.id);
    EXPECT_EQ(exportTestRead(written[0]), std::string(me.begin(), me.end()));
    EXPECT_EQ(exportTestRead(written[1]), std::string(them.begin(), them.end()));
    // A third name would be a leftover from writing.
    EXPECT_EQ(exportTestNames(out).size(), 2u);
}

TEST_F(RecordingExportTest, StemsFallBackAndNeutraliseControlCharacters) {
    // The control-character title is split into adjacent literals because a hex escape takes in
    // any hex digits that follow, and c and d are such digits. Its bytes c2 85 are one character,
    // U+0085, so they become one dash.
    const struct {
        const char* name;
        std::optional<std::string> title;
        std::string stem;
    } cases[] = {
        {"no title", std::nullopt, "Untitled recording 2024-05-03 14.07"},
        {"only spaces", std::string("   "), "Untitled recording 2024-05-03 14.07"},
        {"control characters",
         std::string("a\tb\x7f"
                     "c\xc2\x85"
                     "d"),
         "a-b-c-d 2024-05-03 14.07"},
        {"slashes and colons", std::string(" x/y:z "), "x-y-z 2024-05-03 14.07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingItem item{.id = Uuid::random(), .meetingTitle = c.title, .createdAt = made};
        EXPECT_EQ(RecordingExport::stem(item, berlin), c.stem);
    }
}

TEST_F(RecordingExportTest, APresentNameMovesBothChannelsToTheNextNumberAndKeepsThatFile) {
    const auto item = record("evt-1", "Team sync", made);
    // Just the second channel's name is taken, yet both files must move to 2 so that the pair
    // shares one number.
    const auto present = out / "Team sync 2024-05-03 14.07 (them).aac";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is hashed.
    std::ofstream(present) << "someone else's audio";
    const auto before = sha256(exportTestRead(present));

    const auto written = library.exportRecording(item.id, out, berlin);

    EXPECT_EQ(written, (std::vector<std::filesystem::path>{out / "Team sync 2024-05-03 14.07 2 (me).aac",
                                                           out / "Team sync 2024-05-03 14.07 2 (them).aac"}));
    EXPECT_EQ(sha256(exportTestRead(present)), before);
}

TEST_F(RecordingExportTest, OnlyChannelsWithAudioAreWritten) {
    const auto meOnly = record("evt-1", "Solo", made, 16, 0);
    EXPECT_EQ(library.exportRecording(meOnly.id, out, berlin),
              std::vector<std::filesystem::path>{out / "Solo 2024-05-03 14.07 (me).aac"});

    // Begun but given no audio: the export returns an empty list and does not throw.
    auto silent = store->begin("evt-2", std::string("Silent"));
    EXPECT_TRUE(library.exportRecording(silent.id, out, berlin).empty());
    EXPECT_EQ(exportTestNames(out), std::vector<std::string>{"Solo 2024-05-03 14.07 (me).aac"});
}

TEST_F(RecordingExportTest, EveryNumberTakenFailsAndWritesNothing) {
    const auto item = record("evt-1", "Full", made);
    std::ofstream(out / "Full 2024-05-03 14.07 (me).aac") << "x";
    // The unnumbered name and 2 to 99 make 99 names to try. Blocking the (me) file is enough to
    // rule out a number for both channels.
    for (int attempt = 2; attempt <= 99; ++attempt) {
        std::ofstream(out / ("Full 2024-05-03 14.07 " + std::to_string(attempt) + " (me).aac")) << "x";
    }
    const auto before = exportTestNames(out);

    try {
        library.exportRecording(item.id, out, berlin);
        FAIL() << "exported over a taken name";
    } catch (const RecordingLibraryError& error) {
        EXPECT_EQ(error.kind(), RecordingLibraryError::Kind::exportFailed);
        EXPECT_TRUE(RecordingExport::isFileExists(error.cause()));
        EXPECT_TRUE(std::string(error.what()).starts_with("Could not export that recording: "))
            << error.what();
    }
    EXPECT_EQ(exportTestNames(out), before);
}

TEST_F(RecordingExportTest, AnUnreadableRecordingAndAnUnwritableFolderSayDifferentThings) {
    try {
        library.exportRecording(Uuid::random(), out, berlin);
        FAIL() << "exported a missing recording";
    } catch (const RecordingLibraryError& error) {
        EXPECT_STREQ(error.what(), "Orvik could not read that recording's audio, so nothing was written.");
    }

    const auto item = record("evt-1", "Locked", made);
    // Mode 0500 leaves the folder listable but closed to new files. Root is not held back by mode
    // bits, so the refusal shows up only without root's rights. The outcome is returned as text
    // and checked outside.
    const auto answer = asNobody([&] {
        ::chmod(out.c_str(), 0500);
        try {
            library.exportRecording(item.id, out, berlin);
            return std::string("exported");
        } catch (const RecordingLibraryError& error) {
            return std::string(error.what());
        }
    });
    EXPECT_TRUE(answer.starts_with("Could not export that recording: ")) << answer;
    EXPECT_NE(answer.find("Permission denied"), std::string::npos) << answer;
    EXPECT_TRUE(exportTestNames(out).empty());
}

TEST_F(RecordingExportTest, AFrameDamagedAfterAudioWasWrittenLeavesNoPartOfTheExportBehind) {
    struct DamageCase {
        const char* name;
        RecordingChannel damaged;
    };
    const DamageCase cases[] = {
        {"the first channel written", RecordingChannel::me},
        {"the second channel, the first already complete", RecordingChannel::them},
    };
    for (const auto& c : cases) {
        // A damaged frame beside a readable one is passed over, so the damaged channel holds that
        // one frame alone and cannot be read at all.
        const bool meDamaged = c.damaged == RecordingChannel::me;
        // With me damaged, me starts empty and them gets 24; otherwise me gets 16 and them starts
        // empty. The channel to be damaged therefore holds just the frame appended next, while the
        // other holds two.
        const auto item = record("evt-1", "Damaged", made, meDamaged ? 0 : 16, meDamaged ? 24 : 0, false);
        store->appendChannel(RecordingChannel::me, item.id, pattern(32, 3));
        store->appendChannel(RecordingChannel::them, item.id, pattern(40, 5));
        store->finalize(item.id, 600);
        const auto channelFile = folderOf(item.id) / (std::string(rawValue(c.damaged)) + ".aenc");
        std::fstream file(channelFile, std::ios::in | std::ios::out | std::ios::binary);
        // Flipped, not overwritten: a random tag ends in any given byte one time in 256.
        file.seekg(-1, std::ios::end);
        const auto last = static_cast<char>(file.get() ^ 0xff);
        // Reading moved past the last byte, so step back to overwrite it; a file stream also needs
        // a seek between reading and writing.
        file.seekp(-1, std::ios::end);
        file.put(last);
        // Closing writes the changed byte out before the export opens the file.
        file.close();

        try {
            library.exportRecording(item.id, out, berlin);
            // Non-fatal, so the other channel's case still runs.
            ADD_FAILURE() << c.name << ": exported a damaged recording";
        } catch (const RecordingLibraryError& error) {
            EXPECT_STREQ(error.what(), "Orvik could not read that recording's audio, so nothing was written.")
                << c.name;
        }
        EXPECT_TRUE(exportTestNames(out).empty()) << c.name;
    }
}

TEST_F(RecordingExportTest, ALongTitleIsCutOnACharacterSoTheLongestNameFits) {
    std::string title;
    for (int index = 0; index < 150; ++index) {
        title += "\u00e9";
    }
    title = std::string(151, 'a') + title;
    const auto item = record("evt-1", title, made);
    // Taking 2 to 98, and the plain name after the loop, leaves 99, whose two digits with (them)
    // make the longest ending.
    for (int attempt = 2; attempt <= 98; ++attempt) {
        std::ofstream(out /
                      (RecordingExport::stem(item, berlin) + " " + std::to_string(attempt) + " (me).aac"))
            << "x";
    }
    std::ofstream(out / (RecordingExport::stem(item, berlin) + " (me).aac")) << "x";

    const auto written = library.exportRecording(item.id, out, berlin);

    ASSERT_EQ(written.size(), 2u);
    // 151 ASCII bytes leave room for 36 two-byte characters, not 36 and a half.
    EXPECT_EQ(written[1].filename().string(),
              std::string(151, 'a') + title.substr(151, 72) + " 2024-05-03 14.07 99 (them).aac");
    // 151 + 72 title bytes, 17 for the date and time and 14 for the ending make 254. One more
    // two-byte character would make 256, past the usual limit of 255 bytes for a name.
    EXPECT_EQ(written[1].filename().string().size(), 254u);
    EXPECT_TRUE(written[1].filename().string().ends_with(" 99 (them).aac"));
}

}  // namespace
}  // namespace ruzovired
