/*
 * Turns the library's current mode into at most one confirmation card laid over the list. Each
 * call to present deletes the old card, picks a builder by the mode's variant, and then places and
 * shows the result. The buttons only report through the callbacks, so a card stays up until the
 * host answers with another present. The pointer transparency, the Escape shortcut and the mask
 * are all switched together with the card, and must stay in step with it.
 */
#include "library/sheets/LibrarySheetOverlay.h"

#include <algorithm>

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QBoxLayout>

#include "library/LibraryButton.h"
#include "library/LibraryConfirmation.h"
#include "library/sheets/LibraryCutoffChooser.h"
#include "library/sheets/LibrarySheetCard.h"
#include "library/sheets/LibrarySheetText.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

constexpr int kSheetSideInset = 26;
constexpr int kSheetTopInset = 22;

// A column of lines and the two buttons; the confirm button calls `confirm`.
QWidget* sheetColumn(const std::vector<std::string>& lines, std::string_view confirmTitle,
                     const std::function<void()>& cancel, const std::function<void()>& confirm) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The first line is the title and the rest are muted, so callers must put the title at the
    // front.
    for (std::size_t index = 0; index < lines.size(); ++index) {
        column->addWidget(LibrarySheetText::line(lines[index], index == 0, content));
    }
    auto* cancelButton = new LibraryButton(QString::fromUtf8(LibraryConfirmation::cancelButton.data()),
                                           LibraryButtonStyle{LibraryButtonStyle::Kind::ghost}, content);
    // A string_view need not end in a null character, so its size is passed along with the
    // pointer.
    auto* confirmButton =
        new LibraryButton(QString::fromUtf8(confirmTitle.data(), static_cast<qsizetype>(confirmTitle.size())),
                          LibraryButtonStyle{LibraryButtonStyle::Kind::danger}, content);
    // connect stores its own copy of the function, so the references passed in need to live only
    // for this call. With content as the context, the connection ends when the card's content is
    // destroyed.
    QObject::connect(cancelButton, &QAbstractButton::clicked, content, cancel);
    QObject::connect(confirmButton, &QAbstractButton::clicked, content, confirm);
    column->addLayout(LibrarySheetText::buttons(cancelButton, confirmButton));
    return content;
}

}  // namespace

LibrarySheetOverlay::LibrarySheetOverlay(Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      dismiss_(new QShortcut(QKeySequence(Qt::Key_Escape), this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Escape dismisses a card as it dismisses a dialog, wherever the focus is in the window.
    dismiss_->setContext(Qt::WindowShortcut);
    // No card exists yet, and an enabled window-wide shortcut would take Escape away from the rest
    // of the window.
    dismiss_->setEnabled(false);
    connect(dismiss_, &QShortcut::activated, this, &LibrarySheetOverlay::browse);
}

// Walks the rows and looks each one up in the ids, so an id listed twice counts its row once and
// an id without a row adds nothing. With ids A, B, B and rows A of 0 transcript bytes, B of 512
// and C of 40, the result is 1.
std::int64_t LibrarySheetOverlay::transcriptCount(const LibrarySnapshot& snapshot,
                                                  const std::vector<Uuid>& ids) {
    return std::count_if(snapshot.rows.begin(), snapshot.rows.end(), [&ids](const LibraryRow& row) {
        return row.transcriptBytes >= 1 && std::find(ids.begin(), ids.end(), row.id) != ids.end();
    });
}

// Leaves the card in place and only asks for the default mode; the card goes when the host
// presents that mode. The check comes first because calling an empty std::function throws.
void LibrarySheetOverlay::browse() {
    if (hookInstalledOrLogged(callbacks_.onSelect, "leaving a library sheet")) {
        callbacks_.onSelect(LibraryMode{});
    }
}

void LibrarySheetOverlay::present(const LibrarySnapshot& snapshot, const LibraryMode& mode) {
    // The old card goes before anything new is built, and the pointer is cleared because sizeHint
    // and placeCard take null to mean that there is no card.
    delete card_;
    card_ = nullptr;
    QWidget* content = nullptr;
    if (const auto* deleting = std::get_if<LibraryMode::ConfirmingDelete>(&mode.value)) {
        content = deleteCard(snapshot, *deleting);
    } else if (const auto* transcript = std::get_if<LibraryMode::ConfirmingTranscriptDelete>(&mode.value)) {
        content = transcriptCard(*transcript);
    } else if (const auto* cutoff = std::get_if<LibraryMode::ChoosingCutoff>(&mode.value)) {
        content = cutoffCard(*cutoff);
    }
    // Without a card the overlay lets every click through and releases Escape; with one it takes
    // both.
    setAttribute(Qt::WA_TransparentForMouseEvents, content == nullptr);
    dismiss_->setEnabled(content != nullptr);
    if (content == nullptr) {
        // The mask still has the shape of the previous card, so it is dropped along with it.
        clearMask();
        return;
    }
    card_ = new LibrarySheetCard(content, this);
    // Placed before it is shown, so the card first appears at its final size. The explicit show is
    // needed because a child added to a visible parent starts hidden.
    placeCard();
    card_->show();
}

QWidget* LibrarySheetOverlay::deleteCard(const LibrarySnapshot& snapshot,
                                         const LibraryMode::ConfirmingDelete& mode) {
    namespace C = LibraryConfirmation;
    // The title counts the ids and the size comes from the mode; the snapshot is used only for the
    // transcript line, which is left out when the count is 0.
    std::vector<std::string> lines{C::title(static_cast<std::int64_t>(mode.ids.size())),
                                   C::irreversibleLine(mode.bytes), std::string(C::noCopyLine)};
    if (const auto transcripts = transcriptCount(snapshot, mode.ids); transcripts >= 1) {
        lines.push_back(C::transcriptsLine(transcripts));
    }
    return sheetColumn(
        lines, C::confirmButton, [this] { browse(); },
        [this, ids = mode.ids] {
            // The ids were copied into the lambda because the mode is only borrowed for this call,
            // so confirming reports the same ids that the title counted.
            if (hookInstalledOrLogged(callbacks_.onConfirmDelete, "confirming a recordings delete")) {
                callbacks_.onConfirmDelete(ids);
            }
        });
}

QWidget* LibrarySheetOverlay::transcriptCard(const LibraryMode::ConfirmingTranscriptDelete& mode) {
    namespace C = LibraryConfirmation;
    return sheetColumn(
        {std::string(C::transcriptDeleteTitle), C::transcriptIrreversibleLine(mode.bytes),
         std::string(C::transcriptKeptLine)},
        C::transcriptConfirmButton, [this] { browse(); },
        [this, id = mode.id] {
            if (hookInstalledOrLogged(callbacks_.onConfirmTranscriptDelete,
                                      "confirming a transcript delete")) {
                callbacks_.onConfirmTranscriptDelete(id);
            }
        });
}

QWidget* LibrarySheetOverlay::cutoffCard(const LibraryMode::ChoosingCutoff& mode) {
    // The chooser gets copies of the request and confirm callbacks as they are now, while
    // cancelling goes through browse like the other cards.
    return new LibraryCutoffChooser(mode.plan, {.onRequestCutoff = callbacks_.onRequestCutoff,
                                                .onCancel = [this] { browse(); },
                                                .onConfirm = callbacks_.onConfirmCutoff});
}

QSize LibrarySheetOverlay::sizeHint() const {
    if (card_ == nullptr) {
        return {0, 0};
    }
    // Measures the card at its full 430 width: a card 150 high asks for 482 by 194.
    return {kMaxCardWidth + 2 * kSheetSideInset, kSheetTopInset + cardHeight(kMaxCardWidth) + kSheetTopInset};
}

void LibrarySheetOverlay::resizeEvent(QResizeEvent* /*event*/) {
    placeCard();
}

void LibrarySheetOverlay::placeCard() {
    if (card_ == nullptr) {
        return;
    }
    // An overlay 600 wide gets a 430 card at x 85, one 400 wide gets 348 at x 26, and one narrower
    // than 52 gets width 0 instead of a negative one.
    const int width = std::min(kMaxCardWidth, std::max(0, this->width() - 2 * kSheetSideInset));
    card_->setGeometry((this->width() - width) / 2, kSheetTopInset, width, cardHeight(width));
    // Only the card catches the pointer: the list beside and below it stays clickable.
    setMask(card_->geometry());
}

// Wrapped lines make the height depend on the width, so the layout is asked for that width first
// and the size hint is only the fallback. Needs a card; both callers check for one.
int LibrarySheetOverlay::cardHeight(int width) const {
    return card_->layout()->hasHeightForWidth() ? card_->layout()->heightForWidth(width)
                                                : card_->sizeHint().height();
}

}  // namespace ruzovired
