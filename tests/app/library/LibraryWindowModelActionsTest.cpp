/*
 * Drives the library window's model through what a person can do with a recording: retry its
 * upload, export it, open its meeting page or hide its meeting. It also covers the loading of
 * company logos. The store is real, while the calls that would leave the process are replaced by
 * lambdas and doubles that record what they were asked. Retrying and opening hand over a callback,
 * which the fixture keeps, so a test chooses when the answer comes and can even give it after the
 * model is gone. Each test reloads a new model before acting on it.
 */
#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include "app/library/LibraryOverStore.h"
#include "common/EventLoopWait.h"
#include "core/library/LibraryStoreFixture.h"
#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"
#include "library/marks/CompanyMarkCache.h"
#include "library/model/LibraryWindowModel.h"
#include "meetings/doubles/RecordingMeetingHider.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// A model over a real store with every injected call recorded.
class LibraryWindowModelActionsTest : public ::testing::Test, protected testing::LibraryStoreFixture {
  protected:
    // The lambdas refer to the fixture, so a model must not outlive it. The tests keep their
    // models as locals, which are destroyed before the fixture.
    LibraryWindowModel::Dependencies actionDependencies() {
        LibraryWindowModel::Dependencies deps;
        deps.resolveFolder = [this] { return root; };
        // The fixture's own store is wrapped whatever path is asked for. A record added or bound
        // directly through the store is therefore seen by the model on its next reload.
        deps.openStore = [this](const std::filesystem::path& at) {
            return testing::libraryOverStore(at, store);
        };
        // The answer is only stored, so the retry stays pending until the test calls it. A nullopt
        // answer means success, and a string is the message to show.
        deps.uploadRetrier = [this](const Uuid& id, std::function<void(std::optional<std::string>)> answer) {
            retried.push_back(id);
            pendingAnswers.push_back(std::move(answer));
        };
        // The second callback is for failure alone. A test that never calls it plays the case
        // where a browser did open.
        deps.openInOrvik = [this](const std::string& meetingId,
                                  std::function<void(const std::string&)> notOpened) {
            opened.push_back(meetingId);
            notOpeners.push_back(std::move(notOpened));
        };
        deps.copyText = [this](const std::string& text) { copied.push_back(text); };
        deps.chooseExportFolder = [this](const std::string& title) -> std::optional<std::filesystem::path> {
            askedTitles.push_back(title);
            return exportFolder;
        };
        // The model gets the hider through its const interface, while the fixture keeps the
        // concrete type to read the calls back.
        deps.meetingHider = [this] { return std::static_pointer_cast<const MeetingHiding>(hider); };
        // Time stands still, one day after the moment at which these tests date their recordings.
        deps.now = [this] { return clock + 24h; };
        deps.calendar = [] { return *ZoneCalendar::named("UTC"); };
        return deps;
    }

    std::vector<Uuid> retried;
    // Answers wait here in the order the retries were started, each at the same index as its id in
    // retried.
    std::vector<std::function<void(std::optional<std::string>)>> pendingAnswers;
    std::vector<std::string> opened;
    std::vector<std::function<void(const std::string&)>> notOpeners;
    std::vector<std::string> copied;
    std::vector<std::string> askedTitles;
    // Stands for the person's choice in the folder dialog; nullopt is a cancelled one.
    std::optional<std::filesystem::path> exportFolder;
    std::shared_ptr<RecordingMeetingHider> hider = std::make_shared<RecordingMeetingHider>();
};

TEST_F(LibraryWindowModelActionsTest, ARetryIsAwaitedOnceAndItsMessageShowsUnlessARowSaysIt) {
    const auto id = record("evt-1", "Sync", clock).id;
    const struct {
        const char* name;
        std::optional<std::string> answer;
        std::optional<std::string> errorLine;
    } cases[] = {
        {"a plain success leaves no line", std::nullopt, std::nullopt},
        {"a message no row shows becomes the line", "Orvik is not reachable", "Orvik is not reachable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through both cases, so the calls of the first would otherwise be
        // counted in the second.
        retried.clear();
        pendingAnswers.clear();
        LibraryWindowModel model(actionDependencies());
        model.reload();
        int changes = 0;
        QObject::connect(&model, &LibraryWindowModel::changed, [&changes] { ++changes; });

        // The second call comes while the first is unanswered, and only one may reach the retrier.
        model.retryUpload(id);
        model.retryUpload(id);
        EXPECT_EQ(retried, std::vector<Uuid>{id}) << "a retry already awaited is not started again";
        EXPECT_EQ(model.retryingIds(), std::set<Uuid>{id});
        // At least one signal is needed for the window to show the retry as running. The exact
        // number is left open.
        EXPECT_GE(changes, 1);

        ASSERT_EQ(pendingAnswers.size(), 1u);
        // The answer takes effect within this call: the id has left the retrying set and the error
        // line is set before any event loop runs.
        pendingAnswers.front()(c.answer);
        EXPECT_TRUE(model.retryingIds().empty());
        EXPECT_EQ(model.loadError(), c.errorLine);
    }
}

TEST_F(LibraryWindowModelActionsTest, ARetryAnsweredAfterTheModelIsGoneTouchesNothing) {
    const auto id = record("evt-1", "Sync", clock).id;
    {
        LibraryWindowModel model(actionDependencies());
        model.reload();
        model.retryUpload(id);
    }
    ASSERT_EQ(pendingAnswers.size(), 1u);
    // The stored callback outlives the model that made it, so it has to notice that the model is
    // gone. Nothing is asserted afterwards; the test passes if the call returns without a crash.
    pendingAnswers.front()("too late");
}

// All cases count files in one folder that is not emptied between them, so the case that writes
// comes last. Its two files are the two channels of one recording. An id that matches no row still
// opens the dialog, with an empty title.
TEST_F(LibraryWindowModelActionsTest, ExportAsksForAFolderWithTheRowsTitleAndWritesOnlyWhenOneIsChosen) {
    const auto id = record("evt-1", "Quarterly plan", clock).id;
    const auto folder = temp / "exports";
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        Uuid id;
        std::optional<std::filesystem::path> chosen;
        std::string askedTitle;
        std::size_t files;
    } cases[] = {
        {"a cancelled dialog writes nothing", id, std::nullopt, "Quarterly plan", 0},
        {"an id without a row asks with no title", Uuid::random(), std::nullopt, "", 0},
        {"a chosen folder receives both channels", id, folder, "Quarterly plan", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        askedTitles.clear();
        exportFolder = c.chosen;
        LibraryWindowModel model(actionDependencies());
        model.reload();
        model.chooseFolderAndExport(c.id);
        EXPECT_EQ(askedTitles, std::vector<std::string>{c.askedTitle});
        const auto written =
            std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
        EXPECT_EQ(static_cast<std::size_t>(written), c.files);
        EXPECT_EQ(model.loadError(), std::nullopt);
        EXPECT_EQ(model.mode(), LibraryMode{});
    }
}

TEST_F(LibraryWindowModelActionsTest, ExportIntoAMissingFolderSaysWhyAndKeepsTheMode) {
    const auto id = record("evt-1", "Sync", clock).id;
    // The folder is deliberately not created, so the export fails after a folder has been chosen.
    // Only the start of the message is compared, as the rest depends on the underlying error.
    exportFolder = temp / "no-such-folder";
    LibraryWindowModel model(actionDependencies());
    model.reload();
    // A successful export ends in browsing, as the test above shows. Starting from a selection
    // makes it visible that a failed one leaves the mode alone.
    model.setMode(LibraryMode{LibraryMode::Selecting{{id}}});
    model.chooseFolderAndExport(id);
    ASSERT_TRUE(model.loadError().has_value());
    EXPECT_TRUE(model.loadError()->starts_with("Could not export that recording: ")) << *model.loadError();
    EXPECT_EQ(model.mode(), LibraryMode{LibraryMode::Selecting{{id}}});
}

TEST_F(LibraryWindowModelActionsTest, AMeetingPageNoBrowserOpenedIsCopiedAndTheErrorLineSaysSo) {
    const auto id = record("evt-1", "Bound", clock).id;
    // Binding gives the recording the meeting id that open passes on. Without it, open would do
    // nothing.
    store->bindAuthorization(id, "auth-1", "meeting-42", std::nullopt);
    const std::string page = "https://app.example/meetings/meeting-42";
    const struct {
        const char* name;
        bool browserOpened;
    } cases[] = {{"a browser opened", true}, {"no browser opened", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notOpeners.clear();
        copied.clear();
        LibraryWindowModel model(actionDependencies());
        model.reload();
        model.open(id);
        ASSERT_EQ(notOpeners.size(), 1u);
        if (!c.browserOpened)
            notOpeners[0](page);

        EXPECT_EQ(copied, c.browserOpened ? std::vector<std::string>{} : std::vector<std::string>{page});
        EXPECT_EQ(model.loadError(), c.browserOpened
                                         ? std::nullopt
                                         : std::optional<std::string>(LibraryWindowModel::browserDidNotOpen));

        // The test never answers this second opening, so an error line still set here could only
        // be left from the first.
        model.open(id);
        EXPECT_FALSE(model.loadError()) << "the next page's opening says nothing of the last one's failure";
    }
    std::function<void(const std::string&)> late;
    {
        LibraryWindowModel gone(actionDependencies());
        gone.reload();
        gone.open(id);
        // The list still holds two callbacks from the last case above, so the one that belongs to
        // this model is at the back.
        late = notOpeners.back();
    }
    // The case without a browser has already copied the page once, which would hide whether the
    // late answer copies it again.
    copied.clear();
    late(page);
    EXPECT_TRUE(copied.empty()) << "an answer after the window's model is gone does nothing";
}

// The two actions use different ids of the same recording: open passes the bound meeting id,
// meeting-42, while hide passes the external id, evt-1. A recording made with an empty external id
// and no binding has neither, so both calls leave it alone.
TEST_F(LibraryWindowModelActionsTest, OpenAndHideActOnlyOnRowsThatNameTheirMeeting) {
    const auto bound = record("evt-1", "Bound", clock).id;
    store->bindAuthorization(bound, "auth-1", "meeting-42", std::nullopt);
    const auto unbound = record("", "Loose", clock).id;
    LibraryWindowModel model(actionDependencies());
    model.reload();

    model.open(unbound);
    model.open(Uuid::random());
    EXPECT_TRUE(opened.empty());
    model.open(bound);
    EXPECT_EQ(opened, std::vector<std::string>{"meeting-42"});

    model.hide(unbound);
    model.hide(bound);
    // Hiding does not finish within the call, so the test waits for the id to appear in the hidden
    // set before it reads the recorded calls.
    ASSERT_TRUE(testing::waitUntil([&] { return model.hiding().hiddenExternalIds().contains("evt-1"); }));
    EXPECT_EQ(
        hider->calls(),
        (std::vector<RecordingMeetingHider::Call>{{RecordingMeetingHider::Call::Operation::hide, "evt-1"}}));
    // The hidden meeting's row has left this snapshot and the unbound one remains. The size is
    // tested first so that the index is valid.
    EXPECT_TRUE(model.meetingsSnapshot().rows.size() == 1 && model.meetingsSnapshot().rows[0].id == unbound);
}

TEST_F(LibraryWindowModelActionsTest, ALogoThatLandsBumpsTheRevisionOnceAndAFailedOneIsNotAskedAgain) {
    const std::string cached = "https://logos.example/acme.png";
    const std::string failing = "https://logos.example/gone.png";
    const auto marks = temp / "marks";
    std::filesystem::create_directories(marks);
    QImage logo(4, 4, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    // The file is stored under the name the cache derives from the address, so this logo is found
    // on disk and needs no download.
    ASSERT_TRUE(
        logo.save(QString::fromStdString((marks / CompanyMarkCache::fileName(cached)).string()), "PNG"));
    // Atomic, because the downloads may run on another thread while the test polls the count.
    std::atomic<int> downloads{0};
    auto cache = std::make_shared<CompanyMarkCache>(
        marks,
        [&downloads](const std::string&, std::uint64_t, std::uint64_t&) -> HttpsGet::Result {
            ++downloads;
            throw std::runtime_error("offline");
        },
        CompanyMarkCache::diskReader);
    for (const auto& [meeting, url] : {std::pair{"evt-1", cached}, std::pair{"evt-2", failing}}) {
        const auto id = record(meeting, "Call", clock).id;
        MeetingEnrichment enrichment;
        enrichment.companyLogoURL = url;
        enrichment.refreshedAt = clock;
        ASSERT_TRUE(store->writeEnrichment(enrichment, id));
    }
    auto deps = actionDependencies();
    deps.markCache = cache;
    LibraryWindowModel model(std::move(deps));

    model.reload();
    // Both outcomes are awaited: the logo on disk raises the revision to 1, and the other one
    // reaches the downloader once and fails there.
    ASSERT_TRUE(testing::waitUntil([&] { return model.marksRevision() == 1 && downloads.load() == 1; }));
    model.reload();
    model.reload();
    // A further change of the revision could still be queued as an event. Delivering such events
    // first keeps the two checks below from passing too early.
    testing::drainPostedEvents();
    EXPECT_EQ(model.marksRevision(), 1);
    EXPECT_EQ(downloads.load(), 1) << "the failed address is handed to the cache once";
}

}  // namespace
}  // namespace ruzovired
