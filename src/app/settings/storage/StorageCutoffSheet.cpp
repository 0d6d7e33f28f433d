/*
 * Puts the library's cut-off chooser in a dialog and passes its callbacks on to the model. Cancel
 * and confirm do not close the sheet themselves: they act on the library, and the pane that owns
 * the sheet closes it once the library leaves ChoosingCutoff.
 */
#include "settings/storage/StorageCutoffSheet.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include "library/LibraryPalette.h"
#include "library/model/LibraryWindowModel.h"
#include "library/sheets/LibraryCutoffChooser.h"

namespace ruzovired {
namespace {

// Acts only while a cut-off is being chosen, so a late rejection cannot pull the library out of
// another mode.
void storageCutoffBrowse(LibraryWindowModel& library) {
    if (std::holds_alternative<LibraryMode::ChoosingCutoff>(library.mode().value)) {
        library.setMode(LibraryMode{});
    }
}

}  // namespace

StorageCutoffSheet::StorageCutoffSheet(LibraryWindowModel& library, Now now, QWidget* parent)
    : QDialog(parent), library_(library), now_(std::move(now)) {
    setObjectName("orvik-storage-cutoff-sheet");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(430);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    connect(this, &QDialog::rejected, this, [this] { storageCutoffBrowse(library_); });
}

void StorageCutoffSheet::showPlan(const LibraryCutoffPlan& plan) {
    if (plan_ == plan) {
        return;
    }
    plan_ = plan;
    if (chooser_ != nullptr) {
        // The old chooser may be the one whose callback led here, so it is deleted only once
        // control is back in the event loop.
        chooser_->hide();
        chooser_->deleteLater();
    }
    LibraryCutoffChooser::Callbacks callbacks{
        .onRequestCutoff = [this](LibraryCutoff cutoff) { library_.requestCutoff(cutoff, now_()); },
        .onCancel = [this] { storageCutoffBrowse(library_); },
        .onConfirm = [this] { library_.confirmCutoff(); },
    };
    chooser_ = new LibraryCutoffChooser(plan, std::move(callbacks), this);
    layout()->addWidget(chooser_);
}

void StorageCutoffSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::bgBase().resolved(this));
}

}  // namespace ruzovired
