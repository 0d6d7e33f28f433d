/*
 * Shows how much the recordings take up, the warning threshold, the folder in use and the way to
 * delete old recordings. Clicks start operations on the store, the library model or the folder
 * changer; the change signals of these three lead to `refresh()`, which reads their state afresh
 * and updates the widgets. The two sheets follow the same path: they open and close because the
 * changer's phase or the library's mode says so, not because a button was clicked. The static
 * functions at the end work out texts and flags from plain values, without needing a pane.
 */
#include "settings/storage/StoragePane.h"

#include <QtCore/QDir>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryCopy.h"
#include "library/LibraryFormat.h"
#include "library/LibraryPalette.h"
#include "library/LibrarySnapshot.h"
#include "library/model/LibraryWindowModel.h"
#include "notifications/rows/ZoneCalendar.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsDivider.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsRow.h"
#include "settings/storage/FileManagerFolderRevealer.h"
#include "settings/storage/StorageCutoffSheet.h"
#include "settings/storage/StorageMeterBar.h"
#include "settings/storage/StorageMoveSheet.h"
#include "settings/storage/StorageThresholdPicker.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString storageText(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

PaletteLabel* storageLine(QWidget* parent, AdaptiveColor colour) {
    auto* line = new PaletteLabel(QString(), KitFonts::font(11.76), std::move(colour), true, parent);
    line->setContentsMargins(4, 0, 4, 0);
    return line;
}

// Fills in only what the caller left empty, so a single member can be replaced on its own.
// `refresh()` calls `calendar` and `chooseCutoff()` calls `now` without a check, relying on this.
// `location` gets no default and has to be checked before use.
StoragePane::Environment storageEnvironmentWithDefaults(StoragePane::Environment env) {
    if (!env.calendar) {
        env.calendar = [] { return ZoneCalendar::current(); };
    }
    if (!env.now) {
        env.now = [] { return std::chrono::system_clock::now(); };
    }
    if (!env.onReveal) {
        env.onReveal = [](const std::filesystem::path& folder) {
            FileManagerFolderRevealer().reveal(folder);
        };
    }
    if (env.home.empty()) {
        env.home = QDir::homePath().toStdString();
    }
    return env;
}

}  // namespace

// Copies the changer's state into a plain value, so that the text and the disabled flag can be
// worked out from it without a changer.
StoragePane::FolderView StoragePane::FolderView::of(const RecordingsFolderChanger& folder) {
    return {folder.current(), folder.phase(), folder.isBlockedByLive()};
}

// `folder` may be null; the pane then hides the Change and Reset buttons and takes the location
// from the environment. The rows and lines are built before the signals are connected, because
// `refresh()` uses their widgets without null checks.
StoragePane::StoragePane(RuzoviredSettingsStore& store, LibraryWindowModel& library,
                         RecordingsFolderChanger* folder, Environment environment, QWidget* parent)
    : QWidget(parent),
      store_(store),
      library_(library),
      folder_(folder),
      env_(storageEnvironmentWithDefaults(std::move(environment))) {
    setObjectName("orvik-settings-storage");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* group = new SettingsGroup(this);
    group->addRow(buildMeterRow());
    group->addRow(new SettingsDivider);
    group->addRow(buildThresholdRow());
    group->addRow(new SettingsDivider);
    group->addRow(buildFolderBlock());
    group->addRow(new SettingsDivider);
    group->addRow(buildCutoffRow());
    column->addWidget(group);
    notice_ = storageLine(this, LibraryPalette::statusRisk());
    error_ = storageLine(this, LibraryPalette::statusRisk());
    auto* deviceLoss = storageLine(this, SettingsInk::adaptive(&SettingsInk::contentMuted));
    deviceLoss->setText(storageText(LibraryCopy::deviceLossLine));
    column->addWidget(notice_);
    column->addWidget(error_);
    column->addWidget(deviceLoss);
    column->addStretch(1);

    connect(&store_, &RuzoviredSettingsStore::settingsChanged, this, &StoragePane::refresh);
    connect(&library_, &LibraryWindowModel::changed, this, &StoragePane::refresh);
    if (folder_ != nullptr) {
        connect(folder_, &RecordingsFolderChanger::changed, this, &StoragePane::refresh);
    }
    // No signal has arrived yet, so the first values are pulled here. This can also open a sheet
    // at once if the changer or the library is already waiting for an answer.
    refresh();
}

StoragePane::~StoragePane() = default;

// The labels and the bar start out empty; `refresh()` fills them from the library's snapshot.
QWidget* StoragePane::buildMeterRow() {
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new PaletteLabel(storageText(LibraryCopy::windowTitle),
                                        KitFonts::font(13.04, KitFonts::Weight::semibold),
                                        SettingsInk::adaptive(&SettingsInk::content), false, row),
                       0, Qt::AlignBaseline);
    heading->addStretch(1);
    figures_ = new PaletteLabel(QString(), KitFonts::font(13.04),
                                SettingsInk::adaptive(&SettingsInk::contentMuted), false, row);
    heading->addWidget(figures_, 0, Qt::AlignBaseline);
    column->addLayout(heading);
    meter_ = new StorageMeterBar(row);
    column->addWidget(meter_);
    retention_ = new PaletteLabel(QString(), KitFonts::font(11.76),
                                  SettingsInk::adaptive(&SettingsInk::contentMuted), true, row);
    column->addWidget(retention_);
    return row;
}

// Items are added in the order of `thresholdChoices` and carry their byte count as qint64.
// `chooseThreshold()` relies on the order, and `refresh()` looks items up by the count, so both
// must stay as they are here.
QWidget* StoragePane::buildThresholdRow() {
    threshold_ = new StorageThresholdPicker(storageText(thresholdTitle));
    for (const auto bytes : thresholdChoices) {
        threshold_->addItem(QString::fromStdString(LibraryFormat::size(bytes)),
                            QVariant::fromValue(qint64(bytes)));
    }
    // `activated` is emitted only when the user picks an item, not when `refresh()` sets the
    // index, so showing the stored value does not write it back.
    connect(threshold_, &QComboBox::activated, this, &StoragePane::chooseThreshold);
    return new SettingsRow(storageText(thresholdTitle), std::nullopt, false, threshold_);
}

QWidget* StoragePane::buildFolderBlock() {
    auto* block = new QWidget;
    folderBlock_ = new QVBoxLayout(block);
    folderBlock_->setContentsMargins(0, 0, 0, 0);
    folderBlock_->setSpacing(0);
    // Only a first row without a detail; `showFolderRow()` puts a new one in its place in
    // `folderBlock_` whenever the detail changes.
    folderRow_ = new SettingsRow("Recordings are saved in", std::nullopt, false);
    folderBlock_->addWidget(folderRow_);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 0, 14, 10);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    change_ = new SettingsButton(QString::fromUtf8("Change\u2026"), false, block);
    reset_ = new SettingsButton("Reset to default", false, block);
    reveal_ = new SettingsButton("Reveal in Files", false, block);
    buttons->addWidget(change_, 0, Qt::AlignVCenter);
    buttons->addWidget(reset_, 0, Qt::AlignVCenter);
    buttons->addWidget(reveal_, 0, Qt::AlignVCenter);
    folderBlock_->addLayout(buttons);
    // The changer's published state drives what shows next; these only start its operations.
    connect(change_, &QAbstractButton::clicked, this, [this] {
        if (folder_ != nullptr) {
            // Queued, so the click handler returns before the operation starts; it may open a
            // folder dialog and change the state this pane shows. With the changer as the context
            // object, the call is dropped if the changer is destroyed first.
            QMetaObject::invokeMethod(
                folder_, [folder = folder_] { folder->change(); }, Qt::QueuedConnection);
        }
    });
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        if (folder_ != nullptr) {
            QMetaObject::invokeMethod(folder_, &RecordingsFolderChanger::resetToDefault,
                                      Qt::QueuedConnection);
        }
    });
    connect(reveal_, &QAbstractButton::clicked, this, [this] {
        // The folder is asked for at the click, so after a move the new one is revealed.
        if (const auto folder = location(); folder && env_.onReveal) {
            env_.onReveal(*folder);
        }
    });
    return block;
}

QWidget* StoragePane::buildCutoffRow() {
    choose_ = new SettingsButton(QString::fromUtf8("Choose\u2026"), false);
    connect(choose_, &QAbstractButton::clicked, this, &StoragePane::chooseCutoff);
    return new SettingsRow(storageText(LibraryCopy::cutoffMenuButton), std::nullopt, false, choose_);
}

std::optional<StoragePane::FolderView> StoragePane::folderView() const {
    if (folder_ == nullptr) {
        return std::nullopt;
    }
    return FolderView::of(*folder_);
}

// The changer's answer comes first. The environment is asked when there is no changer, and also
// when the changer cannot tell the folder in use.
std::optional<std::filesystem::path> StoragePane::location() const {
    if (folder_ != nullptr) {
        if (const auto current = folder_->current()) {
            return current->audioRoot();
        }
    }
    return env_.location ? env_.location() : std::nullopt;
}

// Reads everything anew whichever signal came, so it can run any number of times and in any order
// of signals. The sheets come last, after the pane's own widgets are up to date.
void StoragePane::refresh() {
    const LibrarySnapshot& snapshot = library_.snapshot();
    figures_->setText(QString::fromStdString(snapshot.totalText() + " \u00b7 " + snapshot.countText()));
    meter_->setUsage(snapshot.thresholdFraction(), snapshot.isOverThreshold());
    retention_->setText(QString::fromStdString(retentionDetail(snapshot, env_.calendar())));

    const auto stored = store_.settings().storageWarnBytes;
    {
        // Keeps the picker's signals quiet while its selection is set from the store, so that a
        // refresh is not taken for a change made in the picker.
        const QSignalBlocker quiet(threshold_);
        // Gives -1 for a size that is not offered; setting that index clears the selection, which
        // lets the placeholder show.
        const int index = threshold_->findData(QVariant::fromValue(qint64(stored)));
        // A stored threshold that is none of the four shows its size with nothing selected.
        const auto placeholder = QString::fromStdString(LibraryFormat::size(stored));
        threshold_->setPlaceholderText(placeholder);
        threshold_->setCurrentIndex(index);
        // The placeholder may have become longer or shorter, so the layout is told to ask for the
        // picker's size again.
        threshold_->updateGeometry();
    }

    showFolderRow();
    const auto view = folderView();
    const bool disabled = folderControlsDisabled(view);
    // Change needs a changer, Reset also a saved choice to go back from. Both are greyed out while
    // a move is confirmed or running or something live blocks it; Reveal stays usable then.
    change_->setVisible(folder_ != nullptr);
    change_->setEnabled(!disabled);
    reset_->setVisible(folder_ != nullptr && folder_->hasChoice());
    reset_->setEnabled(!disabled);
    reveal_->setVisible(location().has_value());
    choose_->setEnabled(!snapshot.isEmpty());

    const auto notice = folder_ != nullptr ? folder_->notice() : std::nullopt;
    notice_->setText(notice ? QString::fromStdString(*notice) : QString());
    notice_->setVisible(notice.has_value());
    const auto& error = library_.loadError();
    error_->setText(error ? QString::fromStdString(*error) : QString());
    error_->setVisible(error.has_value());
    syncSheets();
}

// Replaces the whole row instead of editing its text. An equal detail returns early, so signals
// that have nothing to do with the folder do not rebuild it.
void StoragePane::showFolderRow() {
    const auto detail = locationDetail(folderView(), location(), env_.home);
    if (detail == shownDetail_) {
        return;
    }
    shownDetail_ = detail;
    auto* row =
        new SettingsRow("Recordings are saved in",
                        detail ? std::optional(QString::fromStdString(*detail)) : std::nullopt, false);
    // `replaceWidget` hands back the old layout item, which the caller owns. Deleting it does not
    // delete the old row, so that is hidden and deleted separately.
    delete folderBlock_->replaceWidget(folderRow_, row);
    folderRow_->hide();
    folderRow_->deleteLater();
    folderRow_ = row;
    // A widget added to a shown layout would appear only at the next turn of the event loop.
    row->show();
}

// Brings the open sheets in line with the changer's phase and the library's mode. Without a
// changer only the cut-off sheet is handled.
void StoragePane::syncSheets() {
    if (folder_ != nullptr) {
        const auto* confirming = std::get_if<RecordingsFolderChanger::Confirming>(&folder_->phase());
        if (confirming != nullptr && moveSheet_ == nullptr) {
            moveSheet_ = new StorageMoveSheet(*folder_, confirming->plan, this);
            moveSheet_->open();
        } else if (confirming == nullptr && moveSheet_ != nullptr) {
            auto* sheet = moveSheet_.data();
            // Cleared before `done()`, whose signals could lead back into this method; the sheet
            // must not be found and closed twice. `Accepted` avoids `rejected`, which would call
            // `cancelMove()`. Deletion is deferred because the sheet may still be inside its own
            // click handler, with `accept()` yet to run.
            moveSheet_ = nullptr;
            sheet->done(QDialog::Accepted);
            sheet->deleteLater();
        }
    }
    const auto* choosing = std::get_if<LibraryMode::ChoosingCutoff>(&library_.mode().value);
    if (choosing != nullptr) {
        if (cutoffSheet_ == nullptr) {
            cutoffSheet_ = new StorageCutoffSheet(library_, env_.now, this);
            cutoffSheet_->showPlan(choosing->plan);
            cutoffSheet_->open();
        } else {
            // Picking another age yields a new plan while the mode stays the same, so the open
            // sheet is kept and only its chooser changes.
            cutoffSheet_->showPlan(choosing->plan);
        }
    } else if (cutoffSheet_ != nullptr) {
        // Closed in the same order as the move sheet and for the same reasons: pointer first, then
        // `done()`, then the deferred deletion.
        auto* sheet = cutoffSheet_.data();
        cutoffSheet_ = nullptr;
        sheet->done(QDialog::Accepted);
        sheet->deleteLater();
    }
}

void StoragePane::chooseThreshold(int index) {
    // The index comes from the picker and must fit `thresholdChoices`; -1, Qt's value for no item,
    // is dropped here.
    if (index < 0 || index >= int(thresholdChoices.size())) {
        return;
    }
    store_.set(&RuzoviredSettings::storageWarnBytes, thresholdChoices[std::size_t(index)]);
    // The meter's share and its warning flag come from the library's snapshot, not from the store,
    // so the library is reloaded once the new threshold is stored.
    library_.reload();
}

// Starts with a plan for 90 days. The sheet is not opened here: it appears when the library
// reports ChoosingCutoff, and its chooser can then ask for another age.
void StoragePane::chooseCutoff() {
    library_.requestCutoff(LibraryCutoff::days90, env_.now());
}

bool StoragePane::confirmingMove() const {
    return folder_ != nullptr &&
           std::holds_alternative<RecordingsFolderChanger::Confirming>(folder_->phase());
}

// Only false has an effect. A confirmation cannot be started from here, since it needs a plan that
// the changer makes.
void StoragePane::setConfirmingMove(bool value) {
    if (!value && folder_ != nullptr) {
        folder_->cancelMove();
    }
}

bool StoragePane::choosingCutoff() const {
    return std::holds_alternative<LibraryMode::ChoosingCutoff>(library_.mode().value);
}

// True does nothing, because choosing needs a plan, which `chooseCutoff()` requests from the
// library.
void StoragePane::setChoosingCutoff(bool value) {
    if (!value) {
        library_.setMode(LibraryMode{});
    }
}

StorageMoveSheet* StoragePane::moveSheet() const {
    return moveSheet_.data();
}

StorageCutoffSheet* StoragePane::cutoffSheet() const {
    return cutoffSheet_.data();
}

QString StoragePane::figuresText() const {
    return figures_->text();
}

QString StoragePane::retentionText() const {
    return retention_->text();
}

QString StoragePane::noticeText() const {
    // `isVisibleTo` asks whether the line would show if the pane did, so the answer is right even
    // while the pane itself is hidden.
    return notice_->isVisibleTo(this) ? notice_->text() : QString();
}

QString StoragePane::errorText() const {
    return error_->isVisibleTo(this) ? error_->text() : QString();
}

std::string StoragePane::retentionDetail(const LibrarySnapshot& snapshot, const ZoneCalendar& calendar) {
    const std::string never(LibraryCopy::neverDeletedLine);
    // Without an oldest recording only the fixed line is shown; otherwise the text for the oldest
    // one goes in front of it.
    if (const auto oldest = snapshot.oldestText(calendar)) {
        return "Oldest " + *oldest + ". " + never;
    }
    return never;
}

// Puts together up to three lines: the path, a note when the chosen folder is unavailable, and the
// state of a move or a block. Returns nothing when no line applies.
std::optional<std::string> StoragePane::locationDetail(const std::optional<FolderView>& folder,
                                                       const std::optional<std::filesystem::path>& location,
                                                       const std::filesystem::path& home) {
    std::vector<std::string> lines;
    const auto* fallback = folder && folder->current
                               ? std::get_if<RecordingsFolder::Fallback>(&folder->current->value())
                               : nullptr;
    if (fallback != nullptr) {
        // In a fallback the path shown is the chosen folder, not the default one in use. With
        // /home/u as home and /home/u/Talks chosen, the lines are "~/Talks" and "Talks isn't
        // available, so recordings are going to the default folder."
        lines.push_back(abbreviatedPath(fallback->chosen, home));
        lines.push_back(RecordingsFolderChanger::folderName(fallback->chosen) +
                        " isn't available, so recordings are going to the default folder.");
    } else if (location) {
        lines.push_back(abbreviatedPath(*location, home));
    }
    if (folder) {
        // Progress wins over the block: while files move, the hint to finish the recording is not
        // shown even if the flag is set.
        if (const auto* moving = std::get_if<RecordingsFolderChanger::Moving>(&folder->phase)) {
            lines.push_back(RecordingsFolderChanger::progress(moving->done, moving->total));
        } else if (folder->isBlockedByLive) {
            lines.push_back("Finish the recording first.");
        }
    }
    if (lines.empty()) {
        return std::nullopt;
    }
    std::string joined = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        joined += "\n" + lines[i];
    }
    return joined;
}

// Confirming counts as busy just like Moving, so a second change cannot be started from the pane
// while a plan awaits its answer.
bool StoragePane::folderControlsDisabled(const std::optional<FolderView>& folder) {
    if (!folder) {
        return true;
    }
    if (!std::holds_alternative<RecordingsFolderChanger::Idle>(folder->phase)) {
        return true;
    }
    return folder->isBlockedByLive;
}

std::optional<std::filesystem::path> StoragePane::recordingsDirectory(const UserDefaults& defaults,
                                                                      const RecordingsFolderProbe& probe) {
    // Finding the folder can throw, for instance when the default root cannot be told; callers get
    // nothing instead of the exception.
    try {
        return RecordingsFolder::current(defaults, probe).audioRoot();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string StoragePane::abbreviatedPath(const std::filesystem::path& path,
                                         const std::filesystem::path& home) {
    const std::string text = path.string();
    std::string base = home.string();
    // Drops trailing slashes so that /home/u/ and /home/u give the same result; the size check
    // keeps a lone "/" from becoming empty.
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    // With an empty home, a path such as /srv/a would match below and turn into "~/srv/a"; with
    // "/" as home, the root itself would become "~".
    if (base.empty() || base == "/") {
        return text;
    }
    if (text == base) {
        return "~";
    }
    // The slash after the prefix must be there: with /home/u as home, /home/u/Rec becomes "~/Rec",
    // but /home/u2/Rec stays whole because "2" follows the prefix.
    if (text.size() > base.size() && text.compare(0, base.size(), base) == 0 && text[base.size()] == '/') {
        return "~" + text.substr(base.size());
    }
    return text;
}

}  // namespace ruzovired
