#pragma once

#include <functional>
#include <memory>

#include <QtWidgets/QWidget>

#include "settings/storage/StoragePane.h"

namespace ruzovired {

class HaloDelayScheduler;
class LibraryWindowModel;
class RecordingsFolderChanger;
class RuzoviredSettingsStore;

// The Storage pane's place in the Settings window: owns the library model and the folder changer it
// makes once, and keeps the pane current while it is shown: a reload at once, the library's 3-second
// refresh loop, and a 2-second poll of whether a recording runs (through the scheduler), which
// blocks the folder buttons and tells why. Hiding the pane stops both. Main thread only; the store
// must outlive the host.
class StoragePaneHost final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kLivePollSeconds = 2;
    static constexpr double kRefreshSeconds = 3;

    using MakeLibrary = std::function<std::unique_ptr<LibraryWindowModel>()>;
    using MakeFolderChanger =
        std::function<std::unique_ptr<RecordingsFolderChanger>(RuzoviredSettingsStore&, LibraryWindowModel&)>;

    StoragePaneHost(RuzoviredSettingsStore& store, const MakeLibrary& makeLibrary,
                    const MakeFolderChanger& makeFolderChanger, std::shared_ptr<HaloDelayScheduler> livePoll,
                    StoragePane::Environment environment, QWidget* parent = nullptr);
    ~StoragePaneHost() override;

    StoragePane& pane() const { return *pane_; }
    LibraryWindowModel& library() const { return *library_; }
    RecordingsFolderChanger* folder() const { return folder_.get(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void pollLive();

    std::unique_ptr<LibraryWindowModel> library_;
    std::unique_ptr<RecordingsFolderChanger> folder_;
    std::shared_ptr<HaloDelayScheduler> livePoll_;
    StoragePane* pane_ = nullptr;
    bool shown_ = false;
};

}  // namespace ruzovired
