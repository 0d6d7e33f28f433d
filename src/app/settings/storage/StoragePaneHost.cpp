/*
 * Builds the library model, then the optional folder changer, then the pane, since each is handed
 * the ones made before it, and ties their background work to visibility. Showing the widget
 * reloads the library, starts its refresh loop and begins a poll that reschedules itself; hiding
 * it stops both. The shown_ flag makes a repeated show or hide event do nothing and also ends the
 * poll chain.
 */
#include "settings/storage/StoragePaneHost.h"

#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"
#include "library/model/LibraryWindowModel.h"
#include "settings/storage/RecordingsFolderChanger.h"

namespace ruzovired {

StoragePaneHost::StoragePaneHost(RuzoviredSettingsStore& store, const MakeLibrary& makeLibrary,
                                 const MakeFolderChanger& makeFolderChanger,
                                 std::shared_ptr<HaloDelayScheduler> livePoll,
                                 StoragePane::Environment environment, QWidget* parent)
    : QWidget(parent), library_(makeLibrary()), livePoll_(std::move(livePoll)) {
    if (!livePoll_) {
        livePoll_ = std::make_shared<DispatchHaloDelayScheduler>();
    }
    // With an empty factory folder_ stays null: the pane is given a null changer and pollLive
    // skips the live check.
    if (makeFolderChanger) {
        folder_ = makeFolderChanger(store, *library_);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pane_ = new StoragePane(store, *library_, folder_.get(), std::move(environment), this);
    layout->addWidget(pane_);
}

// The pane is deleted by hand because Qt would delete it as a child only in the QWidget
// destructor, after the members holding both models are gone.
StoragePaneHost::~StoragePaneHost() {
    if (livePoll_) {
        livePoll_->cancel();
    }
    // The pane reads both models until it goes.
    delete pane_;
    pane_ = nullptr;
}

void StoragePaneHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) {
        return;
    }
    shown_ = true;
    // A picture shows the pane as built: no read, no refresh loop, no poll.
    if (AppearanceService::isSnapshotRendering(this)) {
        return;
    }
    library_->reload();
    library_->startAutoRefresh(kRefreshSeconds);
    pollLive();
}

void StoragePaneHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!shown_) {
        return;
    }
    shown_ = false;
    library_->stopAutoRefresh();
    if (livePoll_) {
        livePoll_->cancel();
    }
}

void StoragePaneHost::pollLive() {
    if (!shown_) {
        return;
    }
    if (folder_) {
        folder_->setBlockedByLive(folder_->isLive());
    }
    if (livePoll_) {
        livePoll_->schedule(kLivePollSeconds, [this] { pollLive(); });
    }
}

}  // namespace ruzovired
