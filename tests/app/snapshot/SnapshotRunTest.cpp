/*
 * Checks the snapshot mode from outside, by starting a runner program as a process of its own and
 * looking at what it leaves behind. The tests go through runSnapshot, which sets the working
 * folder, arguments and environment, waits for the end and hands back the exit status and both
 * output streams. They then compare the streams and the files in a temporary folder with what the
 * arguments call for. The last two tests also read the PNG files, for size, colour and byte
 * equality.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtGui/QImage>

#include "common/TempDir.h"
#include "common/TextFiles.h"

namespace ruzovired {
namespace {

using testing::TempDir;

// A status of -1 stands for a run that did not exit normally, such as a crash. The tests expect 0
// for success, 1 for a reported failure and 3 when no snapshot was asked for, so -1 matches none
// of them.
struct SnapshotRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Which surfaces the runner renders: its two fixture cards, none, or a first card and then a view
// that throws while it is built ("throws-standard", "throws-other").
constexpr const char* kFixtureSurfaces = "fixture";
constexpr const char* kNoSurfaces = "empty";

// Starts the snapshot mode as the application's entry would, in `folder` as its current folder.
// `surface`, when given, is the one surface asked for through the environment.
SnapshotRun runSnapshot(const std::filesystem::path& folder, const QStringList& arguments,
                        const char* surfaces = kFixtureSurfaces,
                        const std::optional<QString>& surface = std::nullopt) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVIK_SNAPSHOT_RUNNER_SURFACES", surfaces);
    // The inherited environment may already hold this variable, which would narrow the run to one
    // surface. Removing it first makes std::nullopt mean unset, which differs from passing an
    // empty string.
    environment.remove("ORVIK_SNAPSHOT_SURFACE");
    if (surface) {
        environment.insert("ORVIK_SNAPSHOT_SURFACE", *surface);
    }
    environment.insert("QT_SCALE_FACTOR", "3");  // pinned away by the snapshot mode
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVIK_SNAPSHOT_RUNNER), arguments);
    // As long as CTest lets the test run: a sanitized start on a loaded machine is slow, not wrong.
    EXPECT_TRUE(process.waitForFinished(-1));
    return SnapshotRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                       process.readAllStandardOutput().toStdString(),
                       process.readAllStandardError().toStdString()};
}

// Picks the lines that start with "wrote " and keeps their order, so the tests can compare the
// files reported without fixing the other lines of the output. From "wrote a\nnote\n" it returns
// just "wrote a".
std::vector<std::string> wroteLines(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const auto end = out.find('\n', start);
        // On a last line without a newline, end is npos and the length runs past the text, which
        // substr cuts to what is left. The break below is then needed: npos + 1 wraps to 0 and the
        // loop would start over without end.
        const auto line = out.substr(start, end - start);
        if (line.rfind("wrote ", 0) == 0) {
            lines.push_back(line);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller has to
// rule out emptiness before it takes two equal results as a match.
QByteArray fileBytes(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

TEST(SnapshotEntry, WithoutTheFlagNothingHappens) {
    TempDir dir;
    const auto run = runSnapshot(dir.path(), {"--halo-appearance", "light", "--reduce-transparency"});
    EXPECT_EQ(run.status, 3) << "runIfRequested answered false";
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SnapshotEntry, TheFlagLastWritesEverySurfaceInOrderIntoTheCurrentFolder) {
    TempDir dir;
    const auto run = runSnapshot(dir.path(), {"--snapshot"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The runner reports resolved paths, while the temporary folder may be reached through a
    // symbolic link, so the expected paths are built from the canonical one.
    const auto folder = std::filesystem::canonical(dir.path());
    EXPECT_EQ(wroteLines(run.out),
              (std::vector<std::string>{"wrote " + (folder / "runner-first.png").string(),
                                        "wrote " + (folder / "runner-wide.png").string()}));
    EXPECT_NE(run.out.find("reduce-transparency override: none"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(SnapshotEntry, ASurfaceNamedInTheEnvironmentIsTheOnlyOneWritten) {
    struct Case {
        const char* name;
        QString surface;
        std::vector<std::string> written;
    };
    // The name has to match in full: "runner" begins both fixture names yet selects neither, and
    // the run still ends with status 0.
    const std::vector<Case> cases = {
        {"the second surface", "runner-wide", {"runner-wide.png"}},
        {"a name of no surface", "runner", {}},
        {"an empty name", "", {"runner-first.png", "runner-wide.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto run = runSnapshot(dir.path(), {"--snapshot", "out"}, kFixtureSurfaces, c.surface);
        ASSERT_EQ(run.status, 0) << run.err;
        // canonical throws for a path that does not exist, so this line also requires the output
        // folder to be there in the case that writes no file.
        const auto folder = std::filesystem::canonical(dir / "out");
        std::vector<std::string> expected;
        for (const auto& file : c.written) {
            expected.push_back("wrote " + (folder / file).string());
        }
        EXPECT_EQ(wroteLines(run.out), expected);
        EXPECT_EQ(run.err, "");
    }
}

// The one argument does two jobs here: it names the output folder because it follows "--snapshot",
// and it is still found as the flag that sets the override to true.
TEST(SnapshotEntry, TheArgumentAfterTheFlagIsTheFolderEvenWhenItLooksLikeAFlag) {
    TempDir dir;
    const auto run = runSnapshot(dir.path(), {"--snapshot", "--reduce-transparency"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "--reduce-transparency" / "runner-wide.png"));
    EXPECT_NE(run.out.find("reduce-transparency override: true"), std::string::npos) << run.out;
    // Nothing else lands in the working folder: the font cache stays in the private font folder.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        entries.push_back(entry.path().filename().string());
    }
    // The order in which directory_iterator visits entries is unspecified, which does not matter
    // while a single entry is expected.
    EXPECT_EQ(entries, std::vector<std::string>{"--reduce-transparency"});
}

// The override line is printed even with no surfaces, so these runs check the flags without
// rendering. Together with the run that prints "none", they show three outcomes: not set, true and
// false.
TEST(SnapshotEntry, ReduceTransparencyWinsOverItsNegationInEitherOrder) {
    TempDir dir;
    for (const auto& arguments :
         {QStringList{"--no-reduce-transparency", "--reduce-transparency", "--snapshot", "a"},
          QStringList{"--reduce-transparency", "--snapshot", "b", "--no-reduce-transparency"}}) {
        const auto run = runSnapshot(dir.path(), arguments, kNoSurfaces);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("reduce-transparency override: true"), std::string::npos) << run.out;
    }
    const auto off = runSnapshot(dir.path(), {"--snapshot", "c", "--no-reduce-transparency"}, kNoSurfaces);
    EXPECT_NE(off.out.find("reduce-transparency override: false"), std::string::npos) << off.out;
}

TEST(SnapshotEntry, ABadAppearanceFailsBeforeTheFolderIsMade) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::string err;
    };
    // Both cases also expect empty standard output, so the appearance has to be checked before the
    // override line is printed. A flag at the end of the arguments is reported with an empty
    // value.
    const std::vector<Case> cases = {
        {"no value",
         {"--snapshot", "out", "--halo-appearance"},
         "snapshot failed: --halo-appearance takes light or dark, got \"\"\n"},
        {"capitalised",
         {"--snapshot", "out", "--halo-appearance", "Dark"},
         "snapshot failed: --halo-appearance takes light or dark, got \"Dark\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto run = runSnapshot(dir.path(), c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

TEST(SnapshotEntry, AFolderThatCannotBeMadeFailsWithTheSystemsReason) {
    TempDir dir;
    // A regular file where a parent folder is needed makes creation fail whatever rights the user
    // has, which keeps the system's reason the same on each run.
    testing::writeText(dir / "plain", "a regular file");
    const auto run = runSnapshot(dir.path(), {"--snapshot", "plain/out"});
    EXPECT_EQ(run.status, 1);
    // Only the temporary folder goes through canonical, as "plain/out" is never made and resolving
    // it would throw.
    const auto folder = std::filesystem::canonical(dir.path()) / "plain" / "out";
    EXPECT_EQ(run.err, "snapshot failed: could not create " + folder.string() + ": Not a directory\n");
    EXPECT_EQ(wroteLines(run.out).size(), 0U);
}

TEST(SnapshotEntry, AViewThatThrowsEndsTheRunWithOneFailureLineAndStatusOne) {
    struct Case {
        const char* name;
        const char* surfaces;
        std::string err;
    };
    // A thrown value that is not a std::exception has no what() to quote, so its line can only
    // speak of an unknown error.
    const std::vector<Case> cases = {
        {"a standard exception", "throws-standard", "snapshot failed: the view could not be built\n"},
        {"a value of another type", "throws-other", "snapshot failed: an unknown error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto run = runSnapshot(dir.path(), {"--snapshot", "out"}, c.surfaces);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        const auto folder = std::filesystem::canonical(dir.path()) / "out";
        EXPECT_EQ(wroteLines(run.out),
                  std::vector<std::string>{"wrote " + (folder / "runner-first.png").string()})
            << "the file before the failing view stays";
    }
}

TEST(SnapshotImages, PointsAreTwoPixelsOnTheBaseBackgroundOfTheForcedScheme) {
    TempDir dir;
    struct Case {
        const char* name;
        QStringList arguments;
        QColor corner;
    };
    // The case name is also the folder given after "--snapshot", and the image is loaded through
    // it below, so the two have to stay equal.
    const std::vector<Case> cases = {
        {"light", {"--snapshot", "light", "--halo-appearance", "light"}, QColor(246, 246, 247)},
        {"dark", {"--snapshot", "dark", "--halo-appearance", "dark"}, QColor(5, 12, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runSnapshot(dir.path(), c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const QImage wide(QString::fromStdString((dir / c.name / "runner-wide.png").string()));
        ASSERT_FALSE(wide.isNull());
        // Two pixels a point gives 520 * 2 = 1040 wide and 260 * 2 = 520 high. The factor of 3
        // that runSnapshot puts into QT_SCALE_FACTOR must not show in either number.
        EXPECT_EQ(wide.width(), 1040) << "520 pt";
        EXPECT_EQ(wide.height(), 520) << "height for width 260 pt";
        EXPECT_EQ(wide.pixelColor(1, 1), c.corner);
        // Pixels count from 0, so (1039, 519) is the last one of a 1040 by 520 image. With (1, 1)
        // it shows the background reaching opposite corners.
        EXPECT_EQ(wide.pixelColor(1039, 519), c.corner);
    }
}

TEST(SnapshotImages, TwoRunsWriteIdenticalBytes) {
    TempDir dir;
    ASSERT_EQ(runSnapshot(dir.path(), {"--snapshot", "one"}).status, 0);
    ASSERT_EQ(runSnapshot(dir.path(), {"--snapshot", "two"}).status, 0);
    for (const auto* name : {"runner-first.png", "runner-wide.png"}) {
        SCOPED_TRACE(name);
        const auto one = fileBytes(dir / "one" / name);
        // Without this check two unreadable files would both come back empty and pass as
        // identical.
        EXPECT_FALSE(one.isEmpty());
        EXPECT_EQ(one, fileBytes(dir / "two" / name));
    }
}

}  // namespace
}  // namespace ruzovired
