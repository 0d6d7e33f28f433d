/*
 * Holds what the library window shows (snapshot, mode, error line, playing recording) and carries
 * out the user's actions on the open store. Most changes end in reload, which follows the
 * recordings folder, reads the store and emits changed. A background thread also reads at
 * intervals, but only posts its result to this object's thread, where landRefresh checks that it
 * is still current. That thread shares access_, guarded by accessLock_, and the publishGeneration_
 * counter. Actions that can fail set their error after reload, because a successful reload clears
 * the error line.
 */
#include "library/model/LibraryWindowModel.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "library/marks/CompanyMarkCache.h"
#include "library/model/LibraryExportPanel.h"
#include "library/model/QtClipboardText.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/BlockingWork.h"
#include "support/Sleeper.h"

namespace ruzovired {

namespace {

std::string libraryModelDescribe(const std::exception& error) {
    return error.what();
}

}  // namespace

LibraryWindowModel::LibraryWindowModel(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      hiding_(std::make_unique<MeetingHideModel>(deps_.meetingHider, deps_.selfUserId)) {
    // Defaults fill in for callbacks the caller left out. The clock and calendar must come before
    // readSnapshot, whose default copies both; it captures copies rather than this because it runs
    // on the refresh thread.
    if (!deps_.now) {
        deps_.now = [] { return std::chrono::system_clock::now(); };
    }
    if (!deps_.calendar) {
        deps_.calendar = [] { return ZoneCalendar::current(); };
    }
    if (!deps_.readSnapshot) {
        deps_.readSnapshot = [now = deps_.now, calendar = deps_.calendar](RecordingLibrary& library) {
            return detachedReadSnapshot(library, now(), calendar());
        };
    }
    if (!deps_.copyText) {
        deps_.copyText = &QtClipboardText::copy;
    }
    if (!deps_.chooseExportFolder) {
        deps_.chooseExportFolder = [](const std::string& title) {
            return LibraryExportPanel::chooseFolder(title);
        };
    }
    connect(hiding_.get(), &MeetingHideModel::changed, this, &LibraryWindowModel::changed);
    // Opens the store but reads no rows; snapshot_ stays as constructed until the first reload or
    // landed refresh.
    followFolder();
}

LibraryWindowModel::~LibraryWindowModel() {
    alive_->store(false);
    // The refresh thread uses this object's members, so it has to be joined before they are
    // destroyed. Results it has already queued for this object are dropped by Qt along with it.
    stopAutoRefresh();
}

std::optional<LibrarySnapshot> LibraryWindowModel::detachedReadSnapshot(RecordingLibrary& library,
                                                                        Instant now,
                                                                        const ZoneCalendar& calendar) {
    try {
        return library.snapshot(now, calendar);
    } catch (const std::exception&) {
        // A failed background read becomes an empty result, which landRefresh ignores: the last
        // good list stays and no error line appears, unlike in reload.
        return std::nullopt;
    }
}

bool LibraryWindowModel::hasLibrary() const {
    std::lock_guard guard(accessLock_);
    return access_.has_value() && access_->library != nullptr;
}

void LibraryWindowModel::setMode(LibraryMode mode) {
    mode_ = std::move(mode);
    emit changed();
}

void LibraryWindowModel::setError(std::optional<std::string> line) {
    loadError_ = std::move(line);
    emit changed();
}

// Returns whether a library is open afterwards. When the folder cannot be resolved, the store
// already open stays in use.
bool LibraryWindowModel::followFolder() {
    if (!deps_.resolveFolder || !deps_.openStore) {
        return hasLibrary();
    }
    std::filesystem::path root;
    try {
        root = deps_.resolveFolder();
    } catch (const std::exception& error) {
        setError("Could not open the recording store: " + libraryModelDescribe(error));
        return hasLibrary();
    }
    {
        std::lock_guard guard(accessLock_);
        // An unchanged folder keeps its store, so a reload does not interrupt playback.
        if (access_ && access_->root == root) {
            return true;
        }
    }
    openAt(root);
    return hasLibrary();
}

void LibraryWindowModel::openAt(const std::filesystem::path& root) {
    std::optional<LibraryStoreAccess> previous;
    {
        std::lock_guard guard(accessLock_);
        // The old store is taken out under the lock, but stopping its player and opening the new
        // one happen outside it, so the refresh thread never waits on that work. If opening
        // throws, access_ stays empty and hasLibrary is false.
        previous.swap(access_);
    }
    if (previous && previous->playback) {
        previous->playback->stop();
    }
    playingId_.reset();
    try {
        auto opened = deps_.openStore(root);
        std::lock_guard guard(accessLock_);
        access_ = std::move(opened);
    } catch (const std::exception& error) {
        setError("Could not open the recording store: " + libraryModelDescribe(error));
        return;
    }
    emit changed();
}

void LibraryWindowModel::reload() {
    if (!followFolder()) {
        return;
    }
    std::shared_ptr<RecordingLibrary> library;
    {
        std::lock_guard guard(accessLock_);
        library = access_->library;
    }
    // Makes background reads already under way stale: one that started at generation 4 finds 5
    // when it lands and is dropped, so it cannot put older rows over the ones read here.
    ++publishGeneration_;
    try {
        auto read = library->snapshot(deps_.now(), deps_.calendar());
        // Assigned only once the read has succeeded; after a failure the earlier rows stay on show
        // beside the error line.
        snapshot_ = std::move(read);
        loadError_.reset();
        fetchMarks();
    } catch (const std::exception& error) {
        loadError_ = "Could not read the recording store: " + libraryModelDescribe(error);
    }
    emit changed();
}

// Leaves loadError_ alone, so a background refresh does not wipe an error the user may not have
// read yet.
void LibraryWindowModel::publish(LibrarySnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    fetchMarks();
    emit changed();
}

void LibraryWindowModel::startAutoRefresh(double interval) {
    // The thread stays joinable until stopAutoRefresh joins it, so a second call cannot start a
    // second loop. Without a sleeper there is no auto refresh at all.
    if (refresh_.joinable() || !deps_.refreshSleeper) {
        return;
    }
    refresh_ =
        std::jthread([this, interval](std::stop_token stop) { refreshLoop(std::move(stop), interval); });
}

void LibraryWindowModel::stopAutoRefresh() {
    if (refresh_.joinable()) {
        // The sleeper is given the same stop token. The join still waits for a folder lookup or
        // store read in progress, so this call can block for that long.
        refresh_.request_stop();
        refresh_.join();
    }
    refresh_ = std::jthread();
}

// Runs on the refresh thread. It reads deps_ without a lock, which holds because deps_ is written
// only in the constructor, and it leaves snapshot_ and the error line to landRefresh.
void LibraryWindowModel::refreshLoop(std::stop_token stop, double interval) {
    while (!stop.stop_requested()) {
        // Sleeping comes first, so the first background read happens one interval after the start.
        if (!deps_.refreshSleeper->sleep(interval, stop)) {
            return;
        }
        std::optional<std::filesystem::path> root;
        if (deps_.resolveFolder) {
            try {
                // A folder that cannot be resolved leaves root empty, and the round goes on with
                // the store already open.
                root = deps_.resolveFolder();
            } catch (const std::exception&) {
            }
        }
        std::shared_ptr<RecordingLibrary> library;
        std::filesystem::path openRoot;
        {
            std::lock_guard guard(accessLock_);
            if (!access_ || !access_->library) {
                return;
            }
            // The shared pointer keeps this library alive through the read even if openAt replaces
            // the store meanwhile.
            library = access_->library;
            openRoot = access_->root;
        }
        // Taken before the read, so a reload that happens during it is noticed on landing.
        const auto generation = publishGeneration_.load();
        if (stop.stop_requested()) {
            return;
        }
        std::optional<LibrarySnapshot> read;
        // When the folder has moved, reading the old store would be wasted: landRefresh sees the
        // new root and reopens there.
        if (!root || *root == openRoot) {
            read = deps_.readSnapshot(*library);
        }
        if (stop.stop_requested()) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, library, root, read = std::move(read)]() mutable {
                landRefresh(generation, library, root, std::move(read));
            },
            Qt::QueuedConnection);
    }
}

void LibraryWindowModel::landRefresh(std::uint64_t generation, std::shared_ptr<RecordingLibrary> library,
                                     std::optional<std::filesystem::path> root,
                                     std::optional<LibrarySnapshot> read) {
    std::filesystem::path openRoot;
    {
        std::lock_guard guard(accessLock_);
        // The store was replaced after this read began, so its rows belong to a library that is no
        // longer open.
        if (!access_ || access_->library != library) {
            return;
        }
        openRoot = access_->root;
    }
    if (root && *root != openRoot) {
        // The recordings folder moved: the lists show and act on the new one from now on.
        openAt(*root);
        reload();
        return;
    }
    // The comparison with snapshot_ avoids a changed signal, and the redraw it may cause, when
    // nothing is different.
    if (generation != publishGeneration_.load() || !read || *read == snapshot_) {
        return;
    }
    publish(std::move(*read));
}

void LibraryWindowModel::fetchMarks() {
    if (!deps_.markCache) {
        return;
    }
    QPointer<LibraryWindowModel> self(this);
    QThreadPool& workers = blockingWorkPool(BlockingWork::companyMarkFetches);
    for (const auto& row : snapshot_.rows) {
        // Each URL is queued at most once in this model's life, even if its fetch fails or several
        // rows share it; without this, each reload would queue it again.
        if (!row.companyLogoURL || !triedMarks_.insert(*row.companyLogoURL).second) {
            continue;
        }
        // The job owns a copy of the cache pointer and the URL, so it can finish after the model
        // is gone.
        workers.start([self, cache = deps_.markCache, url = *row.companyLogoURL] {
            const bool landed = cache->fetchIfNeeded(url);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, landed] {
                    if (self && landed) {
                        ++self->marksRevision_;
                        emit self->changed();
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

std::shared_ptr<RecordingLibrary> LibraryWindowModel::currentLibrary() const {
    std::lock_guard guard(accessLock_);
    return access_ ? access_->library : nullptr;
}

// Runs the action and returns nothing on success, else the line to show. A RecordingLibraryError
// brings its own wording; another exception's text follows the given prefix, as in "Could not
// export that recording: " plus the text.
std::optional<std::string> LibraryWindowModel::failureOf(const std::function<void()>& action,
                                                         std::string_view otherwise) {
    try {
        action();
    } catch (const RecordingLibraryError& error) {
        return error.userFacingMessage();
    } catch (const std::exception& error) {
        return std::string(otherwise) + libraryModelDescribe(error);
    }
    return std::nullopt;
}

// The pointer leads into snapshot_ and is good only until reload or publish replaces the rows, so
// don't store it.
const LibraryRow* LibraryWindowModel::rowOf(const Uuid& id) const {
    const auto found = std::find_if(snapshot_.rows.begin(), snapshot_.rows.end(),
                                    [&id](const LibraryRow& row) { return row.id == id; });
    return found == snapshot_.rows.end() ? nullptr : &*found;
}

void LibraryWindowModel::play(const Uuid& id) {
    std::shared_ptr<RecordingPlayback> playback;
    {
        std::lock_guard guard(accessLock_);
        if (access_) {
            playback = access_->playback;
        }
    }
    if (!playback) {
        return;
    }
    try {
        playback->play(id);
        playingId_ = id;
    } catch (const std::exception& error) {
        playingId_.reset();
        loadError_ = "Could not play that recording: " + libraryModelDescribe(error);
    }
    emit changed();
}

void LibraryWindowModel::stop() {
    std::shared_ptr<RecordingPlayback> playback;
    {
        std::lock_guard guard(accessLock_);
        if (access_) {
            playback = access_->playback;
        }
    }
    if (playback) {
        // Called on a copy of the shared pointer, after the lock is released, so a slow player
        // does not hold up the refresh thread.
        playback->stop();
    }
    playingId_.reset();
    emit changed();
}

void LibraryWindowModel::open(const Uuid& id) {
    const auto* row = rowOf(id);
    if (!row || !row->meetingId || !deps_.openInOrvik) {
        return;
    }
    // The last page's failure says nothing of this one's.
    if (loadError_ == browserDidNotOpen) {
        setError(std::nullopt);
    }
    // The answer may come after the window's model has been destroyed, hence the guarded pointer.
    QPointer<LibraryWindowModel> self(this);
    deps_.openInOrvik(*row->meetingId, [self](const std::string& url) {
        if (self) {
            self->pageNotOpened(url);
        }
    });
}

// Without a browser the page is still one paste away, and the window says where it went.
void LibraryWindowModel::pageNotOpened(const std::string& url) {
    deps_.copyText(url);
    setError(std::string(browserDidNotOpen));
}

void LibraryWindowModel::hide(const Uuid& id) {
    const auto* row = rowOf(id);
    if (row && row->meetingExternalId) {
        // Hiding leaves snapshot_ as it is; the row drops out in meetingsSnapshot, and hiding_
        // reports the change through the signal connected in the constructor.
        hiding_->hide(*row->meetingExternalId);
    }
}

LibrarySnapshot LibraryWindowModel::meetingsSnapshot() const {
    return {.rows = hiding_->visible(snapshot_.rows),
            .warningThresholdBytes = snapshot_.warningThresholdBytes};
}

void LibraryWindowModel::requestDelete(const std::vector<Uuid>& ids) {
    std::int64_t bytes = 0;
    // Going through the rows rather than the ids counts a repeated id once and an unknown one as
    // 0: rows of 300 and 200 bytes with ids {a, b, a} give 500.
    for (const auto& row : snapshot_.rows) {
        if (std::find(ids.begin(), ids.end(), row.id) != ids.end()) {
            bytes += row.onDiskBytes;
        }
    }
    setMode(LibraryMode{LibraryMode::ConfirmingDelete{.ids = ids, .bytes = bytes}});
}

void LibraryWindowModel::confirmDelete(const std::vector<Uuid>& ids) {
    if (!hasLibrary()) {
        return;
    }
    // Playback ends before the deletion, so the player is not left on a recording that is being
    // removed.
    if (playingId_ && std::find(ids.begin(), ids.end(), *playingId_) != ids.end()) {
        stop();
    }
    std::shared_ptr<RecordingLibrary> library;
    {
        std::lock_guard guard(accessLock_);
        library = access_->library;
    }
    std::optional<std::string> message;
    std::vector<std::string> emptied;
    try {
        emptied = library->deleteIds(ids).meetingExternalIds;
    } catch (const RecordingLibraryError& error) {
        message = error.userFacingMessage();
        // A deletion can fail partway. The meetings emptied up to then are still retired below, as
        // their recordings are gone.
        emptied = error.done().meetingExternalIds;
    } catch (const std::exception& error) {
        message = "Could not delete: " + libraryModelDescribe(error);
    }
    retireMeetings(emptied);
    // Set without a signal of its own, since reload announces the closed confirmation together
    // with the new rows.
    mode_ = LibraryMode{};
    reload();
    if (message) {
        setError(message);
    }
}

void LibraryWindowModel::retireMeetings(const std::vector<std::string>& ids) {
    if (!deps_.adhocCanceller) {
        return;
    }
    // The set removes duplicates, so a meeting that appears twice is cancelled once.
    for (const auto& id : std::set<std::string>(ids.begin(), ids.end())) {
        deps_.adhocCanceller(id);
    }
}

void LibraryWindowModel::requestTranscriptDelete(const Uuid& id) {
    const auto* row = rowOf(id);
    setMode(LibraryMode{
        LibraryMode::ConfirmingTranscriptDelete{.id = id, .bytes = row ? row->transcriptBytes : 0}});
}

void LibraryWindowModel::confirmTranscriptDelete(const Uuid& id) {
    const auto library = currentLibrary();
    if (!library) {
        return;
    }
    const auto message =
        failureOf([&] { library->deleteTranscripts({id}); }, "Could not delete the transcript: ");
    mode_ = LibraryMode{};
    reload();
    if (message) {
        setError(message);
    }
}

void LibraryWindowModel::requestCutoff(LibraryCutoff cutoff, Instant now) {
    if (!hasLibrary()) {
        return;
    }
    // The plan is kept inside the mode, so confirmCutoff works from the same list the user was
    // shown.
    setMode(LibraryMode{
        LibraryMode::ChoosingCutoff{RecordingLibrary::planCutoff(cutoff, snapshot_, now, deps_.calendar())}});
}

void LibraryWindowModel::confirmCutoff() {
    const auto* choosing = std::get_if<LibraryMode::ChoosingCutoff>(&mode_.value);
    if (!hasLibrary() || choosing == nullptr) {
        return;
    }
    // Copied because choosing points into mode_, which confirmDelete resets and a listener to
    // changed could replace.
    const auto plan = choosing->plan;
    // Only what the user saw and still qualifies: a recording that changed since the plan was made
    // is not deleted uncounted.
    reload();
    const auto qualifying = RecordingLibrary::idsOlderThan(plan.anchoredAt, snapshot_);
    std::vector<Uuid> ids;
    // With a plan of {A, B, C} and now {A, C, D} qualifying, {A, C} is deleted: B no longer
    // qualifies and D was never shown. An empty result still goes through confirmDelete, which
    // closes the confirmation.
    std::copy_if(plan.ids.begin(), plan.ids.end(), std::back_inserter(ids), [&qualifying](const Uuid& id) {
        return std::find(qualifying.begin(), qualifying.end(), id) != qualifying.end();
    });
    confirmDelete(ids);
}

void LibraryWindowModel::retryUpload(const Uuid& id) {
    if (!deps_.uploadRetrier || retryingIds_.contains(id)) {
        return;
    }
    // Marked before the retrier is called, so a callback that answers at once finds the id to
    // erase, and a second press during the retry does nothing.
    retryingIds_.insert(id);
    emit changed();
    QPointer<LibraryWindowModel> self(this);
    deps_.uploadRetrier(id, [self, id](std::optional<std::string> message) {
        if (!self) {
            return;
        }
        // Erased before reload, so the signal reload sends already shows the row as no longer
        // retrying.
        self->retryingIds_.erase(id);
        self->reload();
        if (!message) {
            return;
        }
        const auto& rows = self->snapshot_.rows;
        // The reloaded rows may already give this failure as a reason; the error line is used only
        // when none does, so the text does not appear twice.
        const bool shown = std::any_of(rows.begin(), rows.end(),
                                       [&](const LibraryRow& row) { return row.reason == message; });
        if (!shown) {
            self->setError(message);
        }
    });
}

void LibraryWindowModel::exportRecording(const Uuid& id, const std::filesystem::path& folder) {
    const auto library = currentLibrary();
    if (!library) {
        return;
    }
    const auto message = failureOf([&] { library->exportRecording(id, folder, deps_.calendar()); },
                                   "Could not export that recording: ");
    reload();
    if (message) {
        setError(message);
    }
}

void LibraryWindowModel::chooseFolderAndExport(const Uuid& id) {
    if (!deps_.chooseExportFolder) {
        return;
    }
    const auto* row = rowOf(id);
    // The title is copied before the dialog opens. The dialog's event loop can deliver a refresh
    // that replaces snapshot_, so row must not be used after this call. A cancelled dialog exports
    // nothing.
    if (const auto folder = deps_.chooseExportFolder(row ? row->title : std::string())) {
        exportRecording(id, *folder);
    }
}

}  // namespace ruzovired
