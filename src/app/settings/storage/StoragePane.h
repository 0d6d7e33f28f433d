#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "settings/storage/RecordingsFolderChanger.h"

class QVBoxLayout;

namespace ruzovired {

class LibraryWindowModel;
class PaletteLabel;
class RuzoviredSettingsStore;
class SettingsButton;
class SettingsRow;
class StorageCutoffSheet;
class StorageMeterBar;
class StorageMoveSheet;
class StorageThresholdPicker;
class UserDefaults;
class ZoneCalendar;
struct LibrarySnapshot;

// The Storage pane: one card with the usage meter, the warning threshold, the recordings folder with
// Change…, Reset to default and Reveal, and the age cut-off; under it the changer's notice, the
// library's error and the device-loss line; and the two sheets, which follow the changer's phase and
// the library's mode. It keeps no state of its own and redraws whenever the store, the library or
// the changer changes. Main thread only; the store, the library and the changer must outlive it.
class StoragePane final : public QWidget {
    Q_OBJECT

  public:
    using Instant = std::chrono::system_clock::time_point;

    static constexpr std::array<std::int64_t, 4> thresholdChoices{10'000'000'000, 20'000'000'000,
                                                                  40'000'000'000, 80'000'000'000};
    static constexpr std::string_view thresholdTitle = "Warn me when recordings use more than";

    struct Environment {
        // Where recordings go when there is no changer to ask; nothing when it cannot be told.
        std::function<std::optional<std::filesystem::path>()> location;
        std::function<ZoneCalendar()> calendar;
        std::function<Instant()> now;
        std::function<void(const std::filesystem::path&)> onReveal;
        // The home folder, shown as "~" at the start of a path.
        std::filesystem::path home;
    };

    // What the folder row reads of the changer.
    struct FolderView {
        std::optional<RecordingsFolder> current;
        RecordingsFolderChanger::Phase phase;
        bool isBlockedByLive;

        static FolderView of(const RecordingsFolderChanger& folder);
    };

    StoragePane(RuzoviredSettingsStore& store, LibraryWindowModel& library, RecordingsFolderChanger* folder,
                Environment environment, QWidget* parent = nullptr);
    ~StoragePane() override;

    // "Oldest <date>. " before the never-deleted line when a recording has a date.
    static std::string retentionDetail(const LibrarySnapshot& snapshot, const ZoneCalendar& calendar);
    // The folder row's detail lines, joined by line feeds; nothing when there is none.
    static std::optional<std::string> locationDetail(const std::optional<FolderView>& folder,
                                                     const std::optional<std::filesystem::path>& location,
                                                     const std::filesystem::path& home);
    static bool folderControlsDisabled(const std::optional<FolderView>& folder);
    // The folder the saved preference names (the default one for a fallback); nothing when the
    // default root cannot be told.
    static std::optional<std::filesystem::path> recordingsDirectory(const UserDefaults& defaults,
                                                                    const RecordingsFolderProbe& probe);
    // The path with the home folder written as "~".
    static std::string abbreviatedPath(const std::filesystem::path& path, const std::filesystem::path& home);

    // The folder recordings go to now.
    std::optional<std::filesystem::path> location() const;
    bool confirmingMove() const;
    void setConfirmingMove(bool value);
    bool choosingCutoff() const;
    void setChoosingCutoff(bool value);

    // The widgets, for the tests and the pictures.
    StorageMeterBar& meter() const { return *meter_; }
    QString figuresText() const;
    QString retentionText() const;
    StorageThresholdPicker& thresholdPicker() const { return *threshold_; }
    const SettingsRow& folderRow() const { return *folderRow_; }
    SettingsButton& changeButton() const { return *change_; }
    SettingsButton& resetButton() const { return *reset_; }
    SettingsButton& revealButton() const { return *reveal_; }
    SettingsButton& chooseButton() const { return *choose_; }
    QString noticeText() const;
    QString errorText() const;
    StorageMoveSheet* moveSheet() const;
    StorageCutoffSheet* cutoffSheet() const;

  private:
    QWidget* buildMeterRow();
    QWidget* buildThresholdRow();
    QWidget* buildFolderBlock();
    QWidget* buildCutoffRow();
    void refresh();
    void showFolderRow();
    void syncSheets();
    void chooseThreshold(int index);
    void chooseCutoff();
    std::optional<FolderView> folderView() const;

    RuzoviredSettingsStore& store_;
    LibraryWindowModel& library_;
    RecordingsFolderChanger* folder_;
    Environment env_;

    PaletteLabel* figures_ = nullptr;
    StorageMeterBar* meter_ = nullptr;
    PaletteLabel* retention_ = nullptr;
    StorageThresholdPicker* threshold_ = nullptr;
    QVBoxLayout* folderBlock_ = nullptr;
    SettingsRow* folderRow_ = nullptr;
    std::optional<std::string> shownDetail_;
    SettingsButton* change_ = nullptr;
    SettingsButton* reset_ = nullptr;
    SettingsButton* reveal_ = nullptr;
    SettingsButton* choose_ = nullptr;
    PaletteLabel* notice_ = nullptr;
    PaletteLabel* error_ = nullptr;
    QPointer<StorageMoveSheet> moveSheet_;
    QPointer<StorageCutoffSheet> cutoffSheet_;
};

}  // namespace ruzovired
