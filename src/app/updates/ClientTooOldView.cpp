/*
 * Lays out the refusal's text and button once in the constructor; afterwards only setStatus()
 * changes the view, switching the button and the status line together and refitting the window.
 * Presses go straight to the callback given at construction.
 */
#include "updates/ClientTooOldView.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "auth/ClientTooOldCopy.h"
#include "chrome/KitFonts.h"
#include "chrome/OrvikGlassBackdrop.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryButton.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

QString clientTooOldText(std::string_view text) {
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

ClientTooOldView::ClientTooOldView(std::optional<std::int64_t> minBuild, std::function<void()> onUpdate,
                                   QWidget* parent)
    : QWidget(parent) {
    namespace P = LibraryPalette;
    setFixedWidth(kWidth);
    auto* backdrop =
        new OrvikGlassBackdrop(P::bgBase(), OrvikGlassBackdrop::Base::opaqueSurface, {}, {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);

    // Installed on the backdrop, this layout makes the backdrop the parent of the labels and
    // button added to it, so they are created without one and are deleted with it.
    auto* column = new QVBoxLayout(backdrop);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(new PaletteLabel(clientTooOldText(ClientTooOldCopy::title),
                                       KitFonts::font(15.04, KitFonts::Weight::semibold), P::content(),
                                       true));
    const std::string body = ClientTooOldCopy::body(minBuild);
    column->addWidget(
        new PaletteLabel(clientTooOldText(body), KitFonts::font(11.76), P::contentMuted(), true));
    status_ = new PaletteLabel(QString(), KitFonts::font(11.76), P::contentMuted(), true);
    // An explicit hide keeps the empty line from appearing when its parent is shown, and a hidden
    // widget takes no room in the column.
    status_->hide();
    column->addWidget(status_);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    update_ = new LibraryButton(clientTooOldText(ClientTooOldCopy::updateTitle), LibraryButtonStyle{});
    QObject::connect(update_, &LibraryButton::clicked, this, [onUpdate = std::move(onUpdate)] {
        if (onUpdate) {
            onUpdate();
        }
    });
    row->addWidget(update_);
    column->addLayout(row);
}

void ClientTooOldView::setStatus(bool checking, bool openedDownloadPage) {
    namespace P = LibraryPalette;
    update_->setEnabled(!checking);
    // Checking wins when both flags are set; with neither, the old text stays but the line is
    // hidden.
    if (checking) {
        status_->setText(clientTooOldText(ClientTooOldCopy::checkingForUpdate));
        status_->setColour(P::contentMuted());
    } else if (openedDownloadPage) {
        status_->setText(clientTooOldText(ClientTooOldCopy::openingDownloadPage));
        status_->setColour(P::content());
    }
    status_->setVisible(checking || openedDownloadPage);
    // Showing or hiding the line changes the height needed, so the window around the view is sized
    // again.
    if (auto* top = window(); top != nullptr && top->isWindow()) {
        top->adjustSize();
    }
}

}  // namespace ruzovired
