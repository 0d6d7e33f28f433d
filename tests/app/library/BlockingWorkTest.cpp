/*
 * Checks that background jobs which block do not starve the pools they depend on. The first test
 * starts a hide, a company mark download and an avatar download in turn, and each one's injected
 * callback waits for a job on Qt's global pool while that pool has one thread. The second narrows
 * the company mark fetch pool to one thread and expects a mark already on disk to arrive without a
 * request. Both start work, wait until its outcome shows on the model or cache, and only then read
 * what the callbacks recorded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <memory>

#include <QtCore/QThreadPool>

#include "app/library/LibraryOverStore.h"
#include "common/EventLoopWait.h"
#include "common/OneThreadPool.h"
#include "common/PngBytes.h"
#include "core/library/LibraryStoreFixture.h"
#include "halo/avatar/AvatarImageCache.h"
#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"
#include "library/marks/CompanyMarkCache.h"
#include "library/model/LibraryWindowModel.h"
#include "library/model/MeetingHideModel.h"
#include "meetings/hidden/MeetingHiding.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/BlockingWork.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// Serves as both the company mark's and the avatar's address; the loaders are replaced, so nothing
// is requested from it.
const std::string blockingWorkMarkURL = "https://logos.example/acme.png";

std::string blockingWorkPng() {
    return testing::pngBytes(4, 4, Qt::green);
}

// A hider whose hide runs the test's job inside it first.
class BlockingWorkHider final : public MeetingHiding {
  public:
    explicit BlockingWorkHider(std::function<void()> inside) : inside_(std::move(inside)) {}
    MeetingHideReceipt hide(const std::string& externalId, std::stop_token) const override {
        // The job runs before the receipt is returned, so the hide cannot complete until the job
        // has finished waiting.
        inside_();
        return {"srv-" + externalId, std::nullopt};
    }
    void restore(const std::string&, std::stop_token) const override {}
    std::vector<HiddenMeeting> hiddenMeetings(std::stop_token) const override { return {}; }

  private:
    std::function<void()> inside_;
};

// Work started in the background: what keeps it alive, and whether its outcome has reached the main
// thread.
struct StartedWork {
    // A shared_ptr<void> can own a model or a cache alike, and still destroys it as its real type.
    std::shared_ptr<void> keep;
    std::function<bool()> landed;
};

// A library over a real store whose one recording has a company mark to fetch.
class BlockingWorkTest : public ::testing::Test, protected testing::LibraryStoreFixture {
  protected:
    // The closures capture the fixture, so the returned model must not outlive the test.
    std::shared_ptr<LibraryWindowModel> libraryFetchingMarks(CompanyMarkCache::Loader loader) {
        const auto id = record("evt-1", "Call", clock).id;
        MeetingEnrichment enrichment;
        enrichment.companyLogoURL = blockingWorkMarkURL;
        enrichment.refreshedAt = clock;
        // An EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(store->writeEnrichment(enrichment, id));
        LibraryWindowModel::Dependencies deps;
        deps.resolveFolder = [this] { return root; };
        deps.openStore = [this](const std::filesystem::path& at) {
            return testing::libraryOverStore(at, store);
        };
        deps.now = [this] { return clock + 24h; };
        deps.calendar = [] { return *ZoneCalendar::named("UTC"); };
        // Only the download is replaced; disk reads go through the cache's own reader on the marks
        // folder.
        deps.markCache =
            std::make_shared<CompanyMarkCache>(marks, std::move(loader), CompanyMarkCache::diskReader);
        auto model = std::make_shared<LibraryWindowModel>(std::move(deps));
        model->reload();
        return model;
    }

    // Base classes are built before members, so temp is ready when this path is formed.
    std::filesystem::path marks = temp / "marks";
};

// Each blocking job of the application waits, inside it, for a job on Qt's global pool, as a
// picture's conversion does; with that pool down to one thread, a job running there itself would
// wait for one queued behind it.
TEST_F(BlockingWorkTest, JobsThatBlockLeaveQtsSharedPoolFreeWhenItHasOneThread) {
    struct Case {
        const char* name;
        std::function<StartedWork(std::function<void()> inside)> start;
    };
    const std::vector<Case> cases{
        {"a meeting's hide, a call to the service",
         [](std::function<void()> inside) {
             auto hider = std::make_shared<const BlockingWorkHider>(std::move(inside));
             auto model = std::make_shared<MeetingHideModel>(
                 [hider] { return std::static_pointer_cast<const MeetingHiding>(hider); },
                 [] { return std::nullopt; });
             model->hide("evt-1");
             return StartedWork{model, [model] { return model->notice().has_value(); }};
         }},
        {"a company mark's download",
         [this](std::function<void()> inside) {
             auto model =
                 libraryFetchingMarks([inside = std::move(inside)](const std::string&, std::uint64_t,
                                                                   std::uint64_t&) -> HttpsGet::Result {
                     inside();
                     return HttpsGet::Response{200, blockingWorkPng()};
                 });
             return StartedWork{model, [model] { return model->marksRevision() == 1; }};
         }},
        {"an avatar's download",
         [this](std::function<void()> inside) {
             auto cache = std::make_shared<AvatarImageCache>(
                 temp / "avatars",
                 [inside = std::move(inside)](const std::string&, std::uint64_t,
                                              std::stop_token) -> HttpsGet::Result {
                     inside();
                     return HttpsGet::Response{200, blockingWorkPng()};
                 },
                 &AvatarImageCache::diskReader);
             (void)cache->image(blockingWorkMarkURL);
             // The first call's result is dropped, as it is there to start the load; landed then
             // repeats the call until it yields the picture.
             return StartedWork{cache, [cache] { return cache->image(blockingWorkMarkURL).has_value(); }};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit must be in place before the work starts. The work is declared last and so
        // released first, while the pool guard and the flag its job refers to still exist.
        const testing::OneThreadPool shared(*QThreadPool::globalInstance());
        std::atomic<bool> sharedJobRan{false};
        // Atomic because the job sets it from a background thread while the test's thread reads
        // it.
        const auto work = c.start([&] { sharedJobRan = shared.awaitAJob(); });
        EXPECT_TRUE(testing::waitUntil(work.landed));
        EXPECT_TRUE(sharedJobRan) << "the job queued on the shared pool waited behind the blocking one";
    }
}

TEST_F(BlockingWorkTest, AMarkDownloadGetsItsDiskReadWhenTheDownloadsHaveOneThread) {
    std::filesystem::create_directories(marks);
    // The temporary stream closes at the end of this statement, so the whole picture is on disk
    // before the library is built. The name comes from the same address the enrichment carries,
    // which is how the cache finds it.
    std::ofstream(marks / CompanyMarkCache::fileName(blockingWorkMarkURL), std::ios::binary)
        << blockingWorkPng();
    std::atomic<int> requests{0};
    // Narrowed before the library exists, so its first fetch already meets the limit. A disk read
    // queued on this same pool would sit behind the fetch waiting for it, and neither would
    // finish.
    const testing::OneThreadPool downloads(blockingWorkPool(BlockingWork::companyMarkFetches));

    // The one download thread takes the fetch, which waits for the disk read it starts.
    const auto model = libraryFetchingMarks(
        [&requests](const std::string&, std::uint64_t, std::uint64_t&) -> HttpsGet::Result {
            // A download that did run would be counted and bring no picture, so it could not pass
            // for the disk read.
            ++requests;
            return HttpsGet::Failure::transfer;
        });
    // The revision reaching 1 shows the mark arrived; the zero count below shows it came from
    // disk.
    EXPECT_TRUE(testing::waitUntil([&] { return model->marksRevision() == 1; }));
    EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace ruzovired
