/*
 * Lays out the choice of a cut-off, the impact of the current one, and the cancel and confirm
 * buttons. The constructor builds all of it from one plan. A click on a segment only hands the
 * chosen cut-off to a callback; the count and the texts are not worked out again here.
 */
#include "library/sheets/LibraryCutoffChooser.h"

#include <QtWidgets/QBoxLayout>

#include "library/LibraryConfirmation.h"
#include "library/sheets/LibraryCutoffSegment.h"
#include "library/sheets/LibrarySheetText.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

LibraryCutoffChooser::LibraryCutoffChooser(const LibraryCutoffPlan& plan, Callbacks callbacks,
                                           QWidget* parent)
    : QWidget(parent) {
    namespace C = LibraryConfirmation;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(LibrarySheetText::line(C::cutoffTitle, true, this));
    column->addWidget(LibrarySheetText::line(C::cutoffPrompt, false, this));
    auto* picker = new QWidget(this);
    // Only the pointer is passed, so the text must end in a null.
    picker->setAccessibleName(QString::fromUtf8(C::cutoffPickerLabel.data()));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(5);
    for (const auto cutoff : allLibraryCutoffs) {
        const auto title = QString::fromUtf8(cutoffLabel(cutoff).data());
        auto* segment = new LibraryCutoffSegment(title, cutoff == plan.cutoff, picker);
        // The picker's label comes first, so a segment makes sense when it is read out alone.
        segment->setAccessibleName(QString::fromUtf8(C::cutoffPickerLabel.data()) + " " + title);
        // The callback and the cut-off are copied into the lambda, because the constructor's
        // parameter and the loop variable are gone by the time of a click. A missing callback is
        // passed over silently.
        connect(segment, &QAbstractButton::clicked, this, [request = callbacks.onRequestCutoff, cutoff] {
            if (request) {
                request(cutoff);
            }
        });
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    column->addWidget(picker);
    column->addWidget(LibrarySheetText::line(C::cutoffImpact(plan.count(), plan.bytes), false, this));
    auto* cancel = new LibraryButton(QString::fromUtf8(C::cancelButton.data()),
                                     LibraryButtonStyle{LibraryButtonStyle::Kind::ghost}, this);
    auto* confirm = new LibraryButton(QString::fromStdString(C::cutoffButton(plan.count())),
                                      LibraryButtonStyle{LibraryButtonStyle::Kind::danger}, this);
    // A cut-off that covers nothing offers no deletion.
    confirm->setEnabled(plan.count() > 0);
    // Unlike a segment, this button and confirm check their callback through
    // `hookInstalledOrLogged`, with a text that names the button.
    connect(cancel, &QAbstractButton::clicked, this, [onCancel = callbacks.onCancel] {
        if (hookInstalledOrLogged(onCancel, "the cutoff chooser's cancel")) {
            onCancel();
        }
    });
    connect(confirm, &QAbstractButton::clicked, this, [onConfirm = callbacks.onConfirm] {
        if (hookInstalledOrLogged(onConfirm, "the cutoff chooser's confirm")) {
            onConfirm();
        }
    });
    column->addLayout(LibrarySheetText::buttons(cancel, confirm));
}

}  // namespace ruzovired
