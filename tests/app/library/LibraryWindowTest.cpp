#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>

#include "appearance/AppearanceService.h"
#include "chrome/PaletteLabel.h"
#include "common/EventLoopWait.h"
#include "core/library/LibraryStoreFixture.h"
#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"
#include "library/list/LibraryView.h"
#include "library/model/LibraryWindowModel.h"
#include "library/window/LibraryWindow.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/doubles/HeldSleeper.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// A host over a model on a real store; the factory counts how often it is asked.
class LibraryWindowTest : public ::testing::Test, protected testing::LibraryStoreFixture {
  protected:
    LibraryWindow::ModelFactory factory() {
        return [this] {
            ++made;
            LibraryWindowModel::Dependencies deps;
            deps.resolveFolder = [this] { return folder; };
            deps.openStore = [this](const std::filesystem::path& at) {
                if (at != root) {
                    throw std::runtime_error("no such folder");
                }
                return LibraryStoreAccess{
                    .root = at,
                    .library = std::make_shared<RecordingLibrary>(store, 40'000'000'000),
                    .playback = std::make_shared<RecordingPlayback>(store, players)};
            };
            deps.refreshSleeper = sleeper;
            deps.now = [this] { return clock + 24h; };
            deps.calendar = [] { return *ZoneCalendar::named("UTC"); };
            return std::make_unique<LibraryWindowModel>(std::move(deps));
        };
    }

    int made = 0;
    std::filesystem::path folder = root;
    std::shared_ptr<HeldSleeper> sleeper = std::make_shared<HeldSleeper>();
    std::shared_ptr<ScriptedRecordingAudioPlayerFactory> players =
        std::make_shared<ScriptedRecordingAudioPlayerFactory>();
};

TEST_F(LibraryWindowTest, ComingOnScreenReloadsAndRefreshesAndLeavingStopsBoth) {
    const auto id = record("evt-1", "Weekly sync", clock).id;
    LibraryWindow window(factory(), true, LibraryWindow::Style::library);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_NE(window.libraryView(), nullptr);
    EXPECT_TRUE(window.libraryView()->inputs().snapshot.isEmpty()) << "nothing is read before the host shows";

    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return window.model().isAutoRefreshing(); }));
    ASSERT_EQ(window.libraryView()->rowViews().size(), 1u);
    EXPECT_EQ(window.libraryView()->inputs().snapshot.rows[0].title, "Weekly sync");
    EXPECT_TRUE(window.errorLine()->parentWidget()->isHidden());
    window.model().play(id);
    ASSERT_EQ(window.model().playingId(), id);

    window.hide();
    EXPECT_EQ(window.model().playingId(), std::nullopt);
    EXPECT_FALSE(window.model().isAutoRefreshing());

    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return window.model().isAutoRefreshing(); }));
    window.hide();
    EXPECT_EQ(made, 1) << "the model is made once for the host's life";
}

TEST_F(LibraryWindowTest, TheModelsErrorLineShowsAboveTheList) {
    folder = temp / "elsewhere";
    LibraryWindow window(factory(), false, LibraryWindow::Style::library);
    EXPECT_FALSE(window.errorLine()->parentWidget()->isHidden());
    EXPECT_EQ(window.errorLine()->text(),
              QStringLiteral("Could not open the recording store: no such folder"));
    EXPECT_TRUE(window.libraryView()->inputs().snapshot.isEmpty());
}

TEST_F(LibraryWindowTest, TheListFollowsTheModelsModeAndWritesItBack) {
    const auto id = record("evt-1", "Weekly sync", clock).id;
    LibraryWindow window(factory(), true, LibraryWindow::Style::library);
    window.model().reload();
    window.model().setMode(LibraryMode{LibraryMode::Selecting{}});
    EXPECT_FALSE(window.libraryView()->bulkBar()->isHidden());
    window.libraryView()->toggle(id);
    EXPECT_EQ(window.model().mode(), (LibraryMode{LibraryMode::Selecting{{id}}}));
    EXPECT_FALSE(window.libraryView()->inputs().showsMeetingsFooter);
}

TEST_F(LibraryWindowTest, TheCardsOwnButtonsCloseItThroughTheModel) {
    const auto id = record("evt-1", "Weekly sync", clock).id;
    LibraryWindow window(factory(), true, LibraryWindow::Style::library);
    window.model().reload();
    const struct {
        const char* name;
        LibraryMode mode;
        QString button;
        std::size_t rowsAfter;
    } cases[] = {
        {"cancel a transcript delete", LibraryMode{LibraryMode::ConfirmingTranscriptDelete{id, 10}}, "Cancel",
         1},
        {"cancel a cut-off", LibraryMode{LibraryMode::ChoosingCutoff{}}, "Cancel", 1},
        {"confirm a delete", LibraryMode{LibraryMode::ConfirmingDelete{{id}, 10}}, "Delete permanently", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.model().setMode(c.mode);
        auto* card = window.libraryView()->overlay()->card();
        ASSERT_NE(card, nullptr);
        QAbstractButton* pressed = nullptr;
        for (auto* button : card->findChildren<QAbstractButton*>()) {
            if (button->text() == c.button) {
                pressed = button;
            }
        }
        ASSERT_NE(pressed, nullptr);
        pressed->click();
        testing::drainPostedEvents();
        EXPECT_EQ(window.model().mode(), LibraryMode{});
        EXPECT_EQ(window.libraryView()->overlay()->card(), nullptr);
        EXPECT_EQ(window.libraryView()->rowViews().size(), c.rowsAfter);
    }
}

TEST_F(LibraryWindowTest, RenderedToAnImageTheRowsDoNotScroll) {
    record("evt-1", "Weekly sync", clock);
    QWidget frame;
    AppearanceService::setSnapshotRendering(&frame, true);
    auto* window = new LibraryWindow(factory(), true, LibraryWindow::Style::library, &frame);
    window->model().reload();
    EXPECT_FALSE(window->libraryView()->inputs().scrollsRows);
}

TEST_F(LibraryWindowTest, TheMeetingsStyleBuildsNoRecordingsList) {
    LibraryWindow window(factory(), true, LibraryWindow::Style::meetingsList);
    EXPECT_EQ(window.libraryView(), nullptr);
    EXPECT_EQ(window.style(), LibraryWindow::Style::meetingsList);
}

}  // namespace
}  // namespace ruzovired
