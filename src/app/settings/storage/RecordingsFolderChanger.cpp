/*
 * Moves the recordings to another folder and saves the choice only once the files are there.
 * change() and resetToDefault() lead to plan(), which either commits at once or waits in the
 * Confirming phase; confirmMove() then starts a worker thread. The worker touches no settings or
 * phase: it queues a landing through handBack(), and that landing commits on the object's own
 * thread or starts a second worker to bring the files back. Either way the pipeline, paused before
 * the move, is rebuilt at the end.
 */
#include "settings/storage/RecordingsFolderChanger.h"

#include <set>
#include <system_error>
#include <utility>

#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>

#include "diagnostics/LogEvent.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "storage/RecordingStore.h"
#include "support/Overloaded.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

using MoverKind = RecordingsFolderMover::Outcome::Kind;

const SystemLog& folderChangerLog() {
    static const SystemLog log("recordings-folder");
    return log;
}

// The path as compared between folders: normalised, without a trailing separator.
std::string folderChangerStandardPath(const std::filesystem::path& folder) {
    // Works on the text alone: "/data/rec/" and "/data/./rec" both become "/data/rec", but a
    // symbolic link is not followed and counts as another folder. The size check keeps "/" from
    // becoming empty.
    auto text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string folderChangerLastComponent(const std::filesystem::path& folder) {
    // Trimmed first, because the filename of a path that ends in a separator is empty.
    return std::filesystem::path(folderChangerStandardPath(folder)).filename().string();
}

// Later code calls these callbacks without checking them, so each empty one gets a default here.
// The defaults describe an application at rest: nothing is live, pausing succeeds, and rebuilding,
// reloading and logging do nothing.
void folderChangerFillDefaults(RecordingsFolderChanger::Dependencies& deps) {
    if (!deps.defaultRoot) {
        deps.defaultRoot = [] { return RecordingStore::defaultRoot(); };
    }
    if (!deps.isLive) {
        deps.isLive = [] { return false; };
    }
    if (!deps.isRecordingNow) {
        deps.isRecordingNow = [] { return false; };
    }
    if (!deps.pickFolder) {
        deps.pickFolder = &RecordingsFolderChanger::openPanel;
    }
    if (!deps.pausePipeline) {
        deps.pausePipeline = [] { return true; };
    }
    if (!deps.recordingRunning) {
        deps.recordingRunning = [] { return false; };
    }
    if (!deps.rebuild) {
        deps.rebuild = [] {};
    }
    if (!deps.reloadLibrary) {
        deps.reloadLibrary = [] {};
    }
    if (!deps.record) {
        deps.record = [](const LogEvent&) {};
    }
    if (!deps.moves) {
        deps.moves = FolderMoves::make();
    }
}

// A dialog given a folder that is not there opens wherever the process happens to run.
std::filesystem::path nearestExistingFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    // Climbs from the folder to its parents: if /mnt/disk/rec and /mnt/disk are gone, /mnt is
    // returned. An empty path skips the loop and gives the home folder. With the error code, a
    // failed check counts as no directory instead of throwing.
    for (auto at = folder; !at.empty(); at = at.parent_path()) {
        if (std::filesystem::is_directory(at, ignored))
            return at;
        // The parent of "/" is "/" itself, so without this the loop would not end.
        if (at == at.parent_path())
            break;
    }
    return QDir::homePath().toStdString();
}

}  // namespace

RecordingsFolderChanger::RecordingsFolderChanger(RuzoviredSettingsStore& settings, Dependencies dependencies,
                                                 QObject* parent)
    : QObject(parent), settings_(settings), deps_(std::move(dependencies)) {
    folderChangerFillDefaults(deps_);
}

// The recordings may already be in the new folder: the move is carried to its end here, or the
// saved folder would still name the old one. Landing a move that has to go back starts the way back,
// which is waited for and landed the same way.
RecordingsFolderChanger::~RecordingsFolderChanger() {
    // The landings below can change phase and notice, and no listener should hear from an object
    // that is being destroyed.
    blockSignals(true);
    // Runs at most twice: landing a move may start the worker that goes back, but landing that one
    // starts no other. The landings are called directly, as the queued calls no longer arrive.
    while (worker_.joinable()) {
        worker_.join();
        landHandedBack();
    }
}

// Called on the worker's thread. The landing is kept in a list instead of inside the queued event,
// so that the destructor can still find and run it.
void RecordingsFolderChanger::handBack(std::function<void()> landing) {
    {
        std::lock_guard lock(handedBackMutex_);
        handedBack_.push_back(std::move(landing));
    }
    QMetaObject::invokeMethod(
        this, [this] { landHandedBack(); }, Qt::QueuedConnection);
}

void RecordingsFolderChanger::landHandedBack() {
    std::vector<std::function<void()>> landings;
    {
        std::lock_guard lock(handedBackMutex_);
        // Taken out under the lock but run without it, because a landing may emit changed(),
        // rebuild the pipeline or start a worker that needs the same mutex. A queued call that
        // finds the list already emptied does nothing.
        landings.swap(handedBack_);
    }
    for (const auto& landing : landings) {
        landing();
    }
}

// Finding the default root or resolving the folder may throw; that becomes an empty result, on
// which plan() gives up without a notice.
std::optional<RecordingsFolder> RecordingsFolderChanger::current() const {
    try {
        return RecordingsFolder::resolve(settings_.settings().recordingsFolder, deps_.defaultRoot(),
                                         deps_.probe);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool RecordingsFolderChanger::hasChoice() const {
    return settings_.settings().recordingsFolder.has_value();
}

bool RecordingsFolderChanger::isLive() const {
    return deps_.isLive();
}

void RecordingsFolderChanger::setBlockedByLive(bool blocked) {
    if (isBlockedByLive_ != blocked) {
        isBlockedByLive_ = blocked;
        emit changed();
    }
}

// The first step of change() and resetToDefault(). It clears the notice of the last attempt, asks
// again whether anything is live, and returns true if the attempt may go on.
bool RecordingsFolderChanger::notLive() {
    setNotice(std::nullopt);
    setBlockedByLive(deps_.isLive());
    return !isBlockedByLive_;
}

void RecordingsFolderChanger::change() {
    if (!notLive()) {
        return;
    }
    const auto inUse = current();
    const auto picked = deps_.pickFolder(inUse ? inUse->audioRoot() : std::filesystem::path());
    if (!picked) {
        return;
    }
    std::filesystem::path root;
    try {
        root = deps_.defaultRoot();
    } catch (const std::exception&) {
        return;
    }
    const auto choice = RecordingsFolderChoice::fromURL(*picked);
    // The pick is resolved before anything is planned. A pick that resolves to the default folder
    // is planned without a choice, so none is saved; one that can't be used leads to a notice and
    // leaves settings and files as they were.
    const auto resolved = RecordingsFolder::resolve(choice, root, deps_.probe);
    std::visit(Overloaded{
                   [this](const RecordingsFolder::Default& folder) { plan(folder.url, std::nullopt); },
                   [this, &choice](const RecordingsFolder::Chosen& folder) { plan(folder.url, choice); },
                   [this](const RecordingsFolder::Fallback& folder) {
                       setNotice(refusal(folder.reason, folderChangerLastComponent(folder.chosen)));
                   },
               },
               resolved.value());
}

void RecordingsFolderChanger::resetToDefault() {
    if (!notLive()) {
        return;
    }
    std::filesystem::path root;
    try {
        root = deps_.defaultRoot();
    } catch (const std::exception&) {
        return;
    }
    plan(root, std::nullopt);
}

// Ends in one of four ways: same folder, so at most the saved choice changes; listing failed, so a
// notice; nothing to move, so a commit without asking; or a plan that waits for the user in
// Confirming.
void RecordingsFolderChanger::plan(const std::filesystem::path& target,
                                   const std::optional<RecordingsFolderChoice>& choice) {
    const auto folder = current();
    if (!folder) {
        return;
    }
    const std::filesystem::path source = folder->audioRoot();
    if (folderChangerStandardPath(source) == folderChangerStandardPath(target)) {
        // Picking the folder in use again changes nothing; only saving or dropping a choice does.
        if (choice.has_value() != hasChoice()) {
            // Reached, for example, on a reset while a saved choice names the default folder: no
            // file has to move, but the choice must go.
            pauseAndCommit(choice);
        }
        return;
    }
    std::vector<RecordingsFolderMover::FinishedItem> items;
    try {
        items = RecordingsFolderMover::finishedItems(source, deps_.fileSystem);
    } catch (const std::exception& error) {
        // Nothing has been paused or moved yet, so a notice is enough and no rebuild is needed.
        setNotice(moveFailed(reason(MoverKind::failed, &error), nameOf(source)));
        return;
    }
    if (items.empty()) {
        pauseAndCommit(choice);
        return;
    }
    // Count and bytes are fixed at this point: three items of 10, 20 and 30 bytes give a count of
    // 3 and 60 bytes.
    Plan next{.source = source,
              .target = target,
              .choice = choice,
              .count = std::int64_t(items.size()),
              .bytes = 0};
    for (const auto& item : items) {
        next.bytes += item.bytes;
    }
    setPhase(Confirming{std::move(next)});
}

// A refused pause means something is live after all. The choice is then not saved and the change
// shows as blocked.
void RecordingsFolderChanger::pauseAndCommit(const std::optional<RecordingsFolderChoice>& choice) {
    if (deps_.pausePipeline()) {
        commit(choice);
    } else {
        setBlockedByLive(true);
    }
}

void RecordingsFolderChanger::cancelMove() {
    // Has an effect only before the user confirms; a move that is under way is not stopped by it.
    if (std::holds_alternative<Confirming>(phase_)) {
        setPhase(Idle{});
    }
}

void RecordingsFolderChanger::confirmMove() {
    const auto* confirming = std::get_if<Confirming>(&phase_);
    if (confirming == nullptr) {
        return;
    }
    // A copy, because setPhase replaces the variant that the pointer looks into.
    const Plan plan = confirming->plan;
    setPhase(Moving{0, plan.count});
    move(plan);
}

void RecordingsFolderChanger::move(const Plan& plan) {
    // Asked again here because a recording may have started while the confirmation was open. No
    // file has moved yet, so going back to Idle is enough.
    if (!deps_.pausePipeline()) {
        setBlockedByLive(true);
        setPhase(Idle{});
        return;
    }
    folderChangerLog().notice("recordings folder: moving " + std::to_string(plan.count) + " recording(s)");
    // A worker that has ended still counts as joinable. Without this wait the new thread would
    // already be running before the assignment below had waited for the old one.
    if (worker_.joinable()) {
        worker_.join();
    }
    // Plan, file operations and recording check are copied in, so the thread doesn't read deps_.
    // It does use this, which holds because the destructor joins it. pass is held until the
    // closure is destroyed.
    worker_ = std::jthread([this, plan, fileSystem = deps_.fileSystem, isRecordingNow = deps_.isRecordingNow,
                            pass = deps_.moves->begin()] {
        MoveResult result{.outcome = {MoverKind::moved, 0}, .moved = {}, .failure = std::nullopt};
        RecordingsFolderMover::MoveCallbacks callbacks;
        callbacks.onMoved = [this, &result, total = plan.count](const std::string& name) {
            result.moved.push_back(name);
            const auto done = std::int64_t(result.moved.size());
            // Runs on the worker, so the phase change is queued to the object's thread. With three
            // recordings the phase goes from 0 of 3 to 1 of 3 and so on; a count that arrives when
            // the phase is no longer Moving is dropped.
            QMetaObject::invokeMethod(
                this,
                [this, done, total] {
                    if (std::holds_alternative<Moving>(phase_)) {
                        setPhase(Moving{done, total});
                    }
                },
                Qt::QueuedConnection);
        };
        callbacks.onFailure = [&result](const std::exception& error) {
            // Kept as text, since the exception is only lent for the length of the callback.
            result.failure = reason(MoverKind::failed, &error);
        };
        result.outcome = RecordingsFolderMover::moveFinishedItems(plan.source, plan.target, isRecordingNow,
                                                                  std::nullopt, callbacks, fileSystem);
        handBack([this, plan, result] { landMove(plan, result); });
    });
}

void RecordingsFolderChanger::landMove(const Plan& plan, const MoveResult& result) {
    auto outcome = result.outcome;
    // The mover's checks ended with its last item, so this looks once more before the new folder
    // is saved. With three recordings moved, the outcome becomes deferredLive with 3, and the
    // event below records that instead of a success.
    if (outcome.kind == MoverKind::moved && deps_.recordingRunning()) {
        // A recording started after the mover's last look: everything goes back.
        outcome = {MoverKind::deferredLive, std::int64_t(result.moved.size())};
    }
    recordEvent(outcome.logEvent());
    if (outcome.kind == MoverKind::moved) {
        commit(plan.choice);
        return;
    }
    rollBack(plan, result.moved, outcome.kind, result.failure);
}

void RecordingsFolderChanger::commit(const std::optional<RecordingsFolderChoice>& choice) {
    // Saved before the rebuild and the reload, so that whatever they read from the settings is
    // already the new folder.
    settings_.set(&RuzoviredSettings::recordingsFolder, choice);
    deps_.rebuild();
    deps_.reloadLibrary();
    setPhase(Idle{});
}

void RecordingsFolderChanger::rollBack(const Plan& plan, const std::vector<std::string>& moved,
                                       MoverKind outcome, const std::optional<std::string>& failure) {
    // A recording that started has its own wording; any other outcome uses the text kept by
    // onFailure, which may be empty. The settings are not written on this path, so they still name
    // the source.
    const auto reasonText = moveFailed(
        outcome == MoverKind::deferredLive ? reason(outcome, nullptr) : failure, nameOf(plan.source));
    // With nothing to bring back, zero expected and zero returned count as complete, and the
    // landing runs at once without a thread.
    if (moved.empty()) {
        landRollBack(plan, 0, reasonText, {MoverKind::moved, 0});
        return;
    }
    const std::set<std::string> names(moved.begin(), moved.end());
    if (worker_.joinable()) {
        worker_.join();
    }
    worker_ = std::jthread(
        [this, plan, names, reasonText, fileSystem = deps_.fileSystem, pass = deps_.moves->begin()] {
            // The new folder may hold recordings that were there before, so the names of those
            // just moved go along. The recording check always says no: the way back has to finish
            // even while one runs.
            const auto back = RecordingsFolderMover::moveFinishedItems(
                plan.target, plan.source, [] { return false; }, names, {}, fileSystem);
            handBack([this, plan, count = names.size(), reasonText, back] {
                landRollBack(plan, count, reasonText, back);
            });
        });
}

void RecordingsFolderChanger::landRollBack(const Plan& plan, std::size_t expected,
                                           const std::string& reasonText,
                                           RecordingsFolderMover::Outcome back) {
    // Complete means that the mover reports success and the count matches. If three went over and
    // two came back, the user is told that both folders hold recordings, and the event is logged.
    if (back.kind == MoverKind::moved && back.moved == std::int64_t(expected)) {
        setNotice(reasonText);
    } else {
        recordEvent(back.logEvent());
        folderChangerLog().error("recordings folder: rollback incomplete after a failed move");
        setNotice("Some recordings are in " + nameOf(plan.target) + " and some in " + nameOf(plan.source) +
                  ". Try the move again.");
    }
    setPhase(Idle{});
    // Needed after a failed move too, as the pipeline was paused before the move began.
    deps_.rebuild();
    deps_.reloadLibrary();
}

std::string RecordingsFolderChanger::nameOf(const std::filesystem::path& folder) const {
    // If the default root can't be found, the folder simply goes by its last component; a notice
    // must not fail over a name.
    try {
        if (folderChangerStandardPath(folder) == folderChangerStandardPath(deps_.defaultRoot())) {
            return "the default folder";
        }
    } catch (const std::exception&) {
    }
    return folderChangerLastComponent(folder);
}

// Comparing first means that changed() is emitted only for a real change, so callers can set the
// same phase again freely; setNotice works the same way.
void RecordingsFolderChanger::setPhase(Phase phase) {
    if (phase_ != phase) {
        phase_ = std::move(phase);
        emit changed();
    }
}

void RecordingsFolderChanger::setNotice(std::optional<std::string> notice) {
    if (notice_ != notice) {
        notice_ = std::move(notice);
        emit changed();
    }
}

void RecordingsFolderChanger::recordEvent(const LogEvent& event) const {
    deps_.record(event);
}

std::optional<std::filesystem::path> RecordingsFolderChanger::openPanel(
    const std::filesystem::path& startAt) {
    QFileDialog dialog;
    dialog.setDirectory(QString::fromStdString(nearestExistingFolder(startAt).string()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, "Choose");
    // exec() runs its own event loop, so a recording can start while the dialog is open; the pause
    // asked for later catches that. Accepting without a selection counts as cancelling.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

std::string RecordingsFolderChanger::folderName(const std::filesystem::path& folder) {
    return folderChangerLastComponent(folder);
}

std::string RecordingsFolderChanger::refusal(RecordingsFolder::Unavailable reason, const std::string& name) {
    switch (reason) {
        case RecordingsFolder::Unavailable::missing:
            return name + " isn't available.";
        case RecordingsFolder::Unavailable::notWritable:
        case RecordingsFolder::Unavailable::readOnlyVolume:
            return "Orvik can't write to " + name + ". Choose another folder.";
        case RecordingsFolder::Unavailable::networkVolume:
            return name + " is on a network drive. Choose a folder on this computer or an external drive.";
    }
    // Reached only by a value outside the enum, and worded like a missing folder.
    return name + " isn't available.";
}

std::string RecordingsFolderChanger::sheetTitle(std::int64_t count, const std::string& name) {
    if (count == 1) {
        return "Move 1 recording to " + name + "?";
    }
    return "Move " + std::to_string(count) + " recordings to " + name + "?";
}

std::string RecordingsFolderChanger::progress(std::int64_t done, std::int64_t total) {
    return "Moving " + std::to_string(done) + " of " + std::to_string(total) + "\u2026";
}

// oldName comes from nameOf and is put into the sentence as it is. Without a reason the clause
// after the colon is left out.
std::string RecordingsFolderChanger::moveFailed(const std::optional<std::string>& reason,
                                                const std::string& oldName) {
    if (reason) {
        return "Couldn't move the recordings: " + *reason + ". They're still in " + oldName + ".";
    }
    return "Couldn't move the recordings. They're still in " + oldName + ".";
}

std::optional<std::string> RecordingsFolderChanger::reason(MoverKind outcome, const std::exception* error) {
    if (outcome == MoverKind::deferredLive) {
        return "a recording started";
    }
    if (error == nullptr) {
        return std::nullopt;
    }
    // Tested before the general text so that a failed comparison gets plain wording instead of the
    // exception's own message.
    if (dynamic_cast<const RecordingsFolderMover::CopyMismatch*>(error) != nullptr) {
        return "the copy didn't match";
    }
    std::string text = error->what();
    // moveFailed puts a full stop after the reason, so "Disk full." is cut to "Disk full" to avoid
    // two in a row.
    while (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace ruzovired
