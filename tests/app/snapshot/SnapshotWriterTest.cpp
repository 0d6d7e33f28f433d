/*
 * Calls Snapshot directly in the test process, with small surfaces made for the purpose, and
 * checks the files, errors and appearance state that a write leaves. Most of these surfaces build
 * a probe view that records, while it is painted, whether it is being rendered as a snapshot.
 * Others return no widget, to force a failure partway through. The closing tests cover how the
 * appearance argument is read and the order of the label scenes in the real catalogue.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "appearance/AppearanceService.h"
#include "common/TempDir.h"
#include "snapshot/Snapshot.h"
#include "snapshot/SnapshotError.h"

namespace ruzovired {
namespace {

using testing::TempDir;

// A view that remembers whether it was asked to render as a snapshot.
class SnapshotProbeView final : public QWidget {
  public:
    // The flag belongs to the test and is written through this pointer, so it has to outlive the
    // view.
    explicit SnapshotProbeView(bool* sawSnapshot) : sawSnapshot_(sawSnapshot) {}
    QSize sizeHint() const override { return {100, 30}; }

  protected:
    // The answer is taken during painting, so a flag that turns true proves both that the view was
    // painted and that the snapshot state was in force at that moment.
    void paintEvent(QPaintEvent*) override { *sawSnapshot_ = AppearanceService::isSnapshotRendering(this); }

  private:
    bool* sawSnapshot_;
};

Snapshot::Surface probeSurface(std::string name, bool* sawSnapshot) {
    return Snapshot::Surface{
        std::move(name),
        [sawSnapshot] { return std::unique_ptr<QWidget>(new SnapshotProbeView(sawSnapshot)); },
        50,
        {},
        {}};
}

TEST(SnapshotWriter, EachSurfaceIsBuiltFramedAndWrittenAsSnapshotRendering) {
    TempDir dir;
    bool sawSnapshot = false;
    Snapshot::write(dir / "nested" / "out", std::nullopt, {probeSurface("probe", &sawSnapshot)});
    EXPECT_TRUE(sawSnapshot);
    const QImage image(QString::fromStdString((dir / "nested" / "out" / "probe.png").string()));
    // The 100 is the surface's width of 50 doubled, not the hint's width of 100, which is not
    // used. The height is the hint's 30 doubled.
    EXPECT_EQ(image.size(), QSize(100, 60)) << "50 pt wide, the size hint's 30 pt high, two pixels a point";
}

TEST(SnapshotWriter, ASurfaceWithoutAnImageStopsTheRunAfterTheEarlierFiles) {
    TempDir dir;
    bool sawSnapshot = false;
    // The middle surface builds no widget. Finding kept.png and no never.png afterwards shows that
    // files are written one by one and that the first failure ends the loop.
    const std::vector<Snapshot::Surface> surfaces = {
        probeSurface("kept", &sawSnapshot),
        Snapshot::Surface{"empty", [] { return std::unique_ptr<QWidget>(); }, 50, {}, {}},
        probeSurface("never", &sawSnapshot),
    };
    try {
        Snapshot::write(dir.path(), std::nullopt, surfaces);
        // FAIL() returns from the test, so a write that does not throw is reported here and the
        // file checks below do not run.
        FAIL() << "no error";
    } catch (const SnapshotError& error) {
        EXPECT_EQ(error.kind(), SnapshotError::Kind::noPngData);
        EXPECT_STREQ(error.what(), "no PNG data for empty");
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "kept.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "never.png"));
}

TEST(SnapshotWriter, AFileThatCannotBeWrittenNamesItAndTheReason) {
    TempDir dir;
    // A directory already holding the file's name makes opening it for writing fail with a
    // predictable reason, whatever the user's rights.
    std::filesystem::create_directory(dir / "taken.png");
    bool sawSnapshot = false;
    try {
        Snapshot::write(dir.path(), std::nullopt, {probeSurface("taken", &sawSnapshot)});
        FAIL() << "no error";
    } catch (const SnapshotError& error) {
        EXPECT_EQ(error.kind(), SnapshotError::Kind::fileNotWritten);
        EXPECT_EQ(std::string(error.what()),
                  "could not write " + (dir / "taken.png").string() + ": Is a directory");
    }
}

TEST(SnapshotWriter, AForcedSchemeIsReleasedOnEveryWayOut) {
    TempDir dir;
    auto& service = AppearanceService::instance();
    // The service is shared by the whole process, so the test first makes sure that no earlier one
    // left an appearance set.
    ASSERT_EQ(service.applicationAppearance(), RuzoviredAppearance::system);
    ColorScheme seen = ColorScheme::light;
    const Snapshot::Surface failing{"failing",
                                    [&seen] {
                                        // The builder records the scheme in force while the view
                                        // is built, then returns no widget so that write leaves by
                                        // an exception. As `seen` starts out light, dark can only
                                        // come from here.
                                        seen = AppearanceService::scheme(nullptr);
                                        return std::unique_ptr<QWidget>();
                                    },
                                    50,
                                    {},
                                    {}};
    EXPECT_THROW(Snapshot::write(dir.path(), ColorScheme::dark, {failing}), SnapshotError);
    EXPECT_EQ(seen, ColorScheme::dark);
    EXPECT_EQ(service.applicationAppearance(), RuzoviredAppearance::system);
}

TEST(SnapshotArguments, TheAppearanceFlagTakesExactlyLightOrDark) {
    EXPECT_EQ(Snapshot::haloAppearance({"app", "--snapshot"}), std::nullopt);
    EXPECT_EQ(Snapshot::haloAppearance({"app", "--halo-appearance", "light"}), ColorScheme::light);
    // The first flag decides: "dark" is returned and the later "x" is not rejected.
    EXPECT_EQ(Snapshot::haloAppearance({"app", "--halo-appearance", "dark", "--halo-appearance", "x"}),
              ColorScheme::dark);
    EXPECT_THROW(Snapshot::haloAppearance({"app", "--halo-appearance", "Light"}), SnapshotError);
}

TEST(SnapshotCatalogue, HoldsTheStatusLabelScenesInOrder) {
    std::vector<std::string> names;
    for (const auto& surface : Snapshot::surfaces())
        if (surface.name.find("-menubar-label") != std::string::npos)
            names.push_back(surface.name);
    EXPECT_EQ(names, (std::vector<std::string>{"premeeting-menubar-label", "autostop-menubar-label"}));
}

}  // namespace
}  // namespace ruzovired
