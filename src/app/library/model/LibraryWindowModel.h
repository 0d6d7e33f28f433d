#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QtCore/QObject>

#include "library/LibraryCutoff.h"
#include "library/LibraryMode.h"
#include "library/LibrarySnapshot.h"
#include "library/model/LibraryStoreAccess.h"
#include "library/model/MeetingHideModel.h"

namespace ruzovired {

class CompanyMarkCache;
class Sleeper;
class ZoneCalendar;

// The model behind the meetings list and the Storage pane: the latest snapshot of the recordings on
// this computer, the list's mode, one error line, what plays, which retries are awaited and a
// revision of the company marks; and every action the lists offer. A main-thread QObject: every
// member is called there and `changed` follows every change. The store is opened on the folder the
// resolver names, and opened again on a new folder at the next reload or refresh pass. The refresh
// loop waits through the sleeper and reads on its own thread, posting back; a reload made meanwhile
// wins over that read. Failures become the error line, which only a successful reload clears.
class LibraryWindowModel : public QObject {
    Q_OBJECT

  public:
    using Instant = std::chrono::system_clock::time_point;

    struct Dependencies {
        LibraryStoreAccess::Resolver resolveFolder;
        LibraryStoreAccess::Opener openStore;
        // Re-drives a stuck upload; answers on the main thread with a sentence or nothing.
        std::function<void(const Uuid&, std::function<void(std::optional<std::string>)>)> uploadRetrier;
        // Retires a meeting that lost its last recording; nothing waits for it.
        std::function<void(const std::string&)> adhocCanceller;
        // Opens a meeting's page in the browser; `notOpened` is told the page's address, on the main
        // thread, when no browser opened for it.
        std::function<void(const std::string& meetingId,
                           std::function<void(const std::string& url)> notOpened)>
            openInOrvik;
        // Puts a text on the clipboard; by default the desktop's.
        std::function<void(const std::string&)> copyText;
        std::shared_ptr<CompanyMarkCache> markCache;
        std::shared_ptr<Sleeper> refreshSleeper;
        // Reads a snapshot off the main thread; nothing when the read fails. By default
        // detachedReadSnapshot with `now` and `calendar`, which must then be safe on any thread.
        std::function<std::optional<LibrarySnapshot>(RecordingLibrary&)> readSnapshot;
        // Asks for an export folder, given the recording's title; by default the export dialog.
        std::function<std::optional<std::filesystem::path>(const std::string&)> chooseExportFolder;
        MeetingHideModel::ClientSource meetingHider;
        MeetingHideModel::SelfUserId selfUserId;
        std::function<Instant()> now;
        std::function<ZoneCalendar()> calendar;
    };

    // The error line when no browser opened for a meeting's page, whose address is then copied.
    static constexpr std::string_view browserDidNotOpen =
        "Orvik couldn't open your browser. The meeting's link is copied: paste it into a browser.";

    explicit LibraryWindowModel(Dependencies dependencies, QObject* parent = nullptr);
    ~LibraryWindowModel() override;

    // The snapshot read on the caller's thread; nothing when the read fails.
    static std::optional<LibrarySnapshot> detachedReadSnapshot(RecordingLibrary& library, Instant now,
                                                               const ZoneCalendar& calendar);

    const LibrarySnapshot& snapshot() const { return snapshot_; }
    const LibraryMode& mode() const { return mode_; }
    void setMode(LibraryMode mode);
    const std::optional<std::string>& loadError() const { return loadError_; }
    const std::optional<Uuid>& playingId() const { return playingId_; }
    const std::set<Uuid>& retryingIds() const { return retryingIds_; }
    std::int64_t marksRevision() const { return marksRevision_; }
    bool hasLibrary() const;
    const std::shared_ptr<CompanyMarkCache>& markCache() const { return deps_.markCache; }
    MeetingHideModel& hiding() { return *hiding_; }

    void reload();
    void startAutoRefresh(double interval);
    void stopAutoRefresh();
    bool isAutoRefreshing() const { return refresh_.joinable(); }
    void play(const Uuid& id);
    void stop();
    void open(const Uuid& id);
    void hide(const Uuid& id);
    void requestDelete(const std::vector<Uuid>& ids);
    void confirmDelete(const std::vector<Uuid>& ids);
    void requestTranscriptDelete(const Uuid& id);
    void confirmTranscriptDelete(const Uuid& id);
    void requestCutoff(LibraryCutoff cutoff, Instant now);
    void confirmCutoff();
    void retryUpload(const Uuid& id);
    void exportRecording(const Uuid& id, const std::filesystem::path& folder);
    void chooseFolderAndExport(const Uuid& id);
    // The snapshot without the rows of hidden meetings.
    LibrarySnapshot meetingsSnapshot() const;

  signals:
    void changed();

  private:
    // Opens the store on the folder the resolver names when it is not the one open; true when the
    // library is there afterwards.
    bool followFolder();
    void openAt(const std::filesystem::path& root);
    void publish(LibrarySnapshot snapshot);
    void fetchMarks();
    void retireMeetings(const std::vector<std::string>& ids);
    void refreshLoop(std::stop_token stop, double interval);
    void landRefresh(std::uint64_t generation, std::shared_ptr<RecordingLibrary> library,
                     std::optional<std::filesystem::path> root, std::optional<LibrarySnapshot> read);
    const LibraryRow* rowOf(const Uuid& id) const;
    void pageNotOpened(const std::string& url);
    std::shared_ptr<RecordingLibrary> currentLibrary() const;
    // The line a failed action shows: a library error's own sentence, else `otherwise` and the
    // failure's description.
    static std::optional<std::string> failureOf(const std::function<void()>& action,
                                                std::string_view otherwise);
    void setError(std::optional<std::string> line);

    Dependencies deps_;
    std::unique_ptr<MeetingHideModel> hiding_;
    LibrarySnapshot snapshot_{.warningThresholdBytes = 40'000'000'000};
    LibraryMode mode_;
    std::optional<std::string> loadError_;
    std::optional<Uuid> playingId_;
    std::set<Uuid> retryingIds_;
    std::int64_t marksRevision_ = 0;
    std::set<std::string> triedMarks_;
    // Read by the refresh thread under the lock.
    mutable std::mutex accessLock_;
    std::optional<LibraryStoreAccess> access_;
    std::atomic<std::uint64_t> publishGeneration_{0};
    std::jthread refresh_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace ruzovired
