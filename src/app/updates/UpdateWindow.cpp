/*
 * Lays out the given paragraphs over a backdrop, with a row of buttons below, and turns clicks
 * into the caller's actions. Each button ends in the widget's own close, so buttons and window
 * manager share one path through `closeEvent`, which reports the end.
 */
#include "updates/UpdateWindow.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/OrvikGlassBackdrop.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryButton.h"
#include "library/LibraryPalette.h"
#include "support/SkippedHookLog.h"
#include "updates/UpdateCopy.h"

namespace ruzovired {

namespace {

QString updateWindowText(std::string_view text) {
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

UpdateWindow::UpdateWindow(const UpdateWindowContent& content, UpdateWindowActions actions, QWidget* parent)
    : QWidget(parent, Qt::Window), actions_(std::move(actions)) {
    namespace P = LibraryPalette;
    setWindowTitle(updateWindowText(UpdateCopy::windowTitle));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The width is fixed, and the height follows from the wrapped paragraphs through the layout's
    // size hint.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* backdrop =
        new OrvikGlassBackdrop(P::bgBase(), OrvikGlassBackdrop::Base::opaqueSurface, {}, {}, this);
    backdrop->setFixedWidth(kWidth);
    outer->addWidget(backdrop);

    auto* column = new QVBoxLayout(backdrop);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // The first paragraph is the headline, larger and semibold; those after it are smaller and
    // muted.
    bool first = true;
    for (const auto& paragraph : content.paragraphs) {
        const QFont font = first ? KitFonts::font(13.04, KitFonts::Weight::semibold) : KitFonts::font(11.76);
        column->addWidget(new PaletteLabel(QString::fromStdString(paragraph), font,
                                           first ? P::content() : P::contentMuted(), true));
        first = false;
    }
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch takes the spare width and pushes the buttons to the right edge.
    row->addStretch(1);
    if (content.offersInstall) {
        auto* later =
            new LibraryButton(updateWindowText(UpdateCopy::later), {LibraryButtonStyle::Kind::ghost});
        connect(later, &LibraryButton::clicked, this, &QWidget::close);
        row->addWidget(later);
        auto* install = new LibraryButton(updateWindowText(UpdateCopy::installAndRelaunch), {});
        // The install action has to run before the close: the close reaches the updater's
        // `windowClosed`, which drops the offered build that the install needs.
        connect(install, &LibraryButton::clicked, this, [this] {
            if (hookInstalledOrLogged(actions_.installAndRelaunch,
                                      "the update window's install and relaunch")) {
                actions_.installAndRelaunch();
            }
            close();
        });
        row->addWidget(install);
    } else {
        auto* dismiss = new LibraryButton(updateWindowText(UpdateCopy::dismiss), {});
        connect(dismiss, &LibraryButton::clicked, this, &QWidget::close);
        row->addWidget(dismiss);
    }
    // Adding the row to the column gives the buttons, created without a parent, the backdrop as
    // theirs.
    column->addLayout(row);
}

void UpdateWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The flag is set before the call, so a second close event, even one raised from inside the
    // callback, reports nothing.
    if (!reportedClose_ && actions_.closed) {
        reportedClose_ = true;
        actions_.closed();
    }
}

}  // namespace ruzovired
