#pragma once

#include <functional>
#include <vector>

#include <QtWidgets/QWidget>

class QShortcut;

#include "library/LibraryMode.h"
#include "library/LibrarySnapshot.h"

namespace ruzovired {

// The confirmation card over a list for the mode that asks for one: delete recordings, delete a
// transcript, or choose an age cut-off; nothing (and no caught clicks) while browsing or selecting.
// The card is at most 430 points wide, 26 points in from the sides and 22 down from the top, on
// the base background with a 1-point outline on 10-point corners. It keeps nothing and reports every
// choice through its callbacks; cancel, or Escape while a card shows, asks for browsing. Only the card
// catches the pointer. Main thread.
class LibrarySheetOverlay : public QWidget {
    Q_OBJECT

  public:
    struct Callbacks {
        std::function<void(const std::vector<Uuid>&)> onConfirmDelete;
        std::function<void(const Uuid&)> onConfirmTranscriptDelete;
        std::function<void(LibraryCutoff)> onRequestCutoff;
        std::function<void()> onConfirmCutoff;
        std::function<void(LibraryMode)> onSelect;
    };

    static constexpr int kMaxCardWidth = 430;

    explicit LibrarySheetOverlay(Callbacks callbacks, QWidget* parent = nullptr);

    // Builds the card again for the snapshot and mode.
    void present(const LibrarySnapshot& snapshot, const LibraryMode& mode);
    // Room for the card with its margins; nothing without a card.
    QSize sizeHint() const override;
    // The card shown, if any.
    QWidget* card() const { return card_; }
    // How many rows of the snapshot with these ids hold a transcript.
    static std::int64_t transcriptCount(const LibrarySnapshot& snapshot, const std::vector<Uuid>& ids);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* deleteCard(const LibrarySnapshot& snapshot, const LibraryMode::ConfirmingDelete& mode);
    QWidget* transcriptCard(const LibraryMode::ConfirmingTranscriptDelete& mode);
    QWidget* cutoffCard(const LibraryMode::ChoosingCutoff& mode);
    void placeCard();
    int cardHeight(int width) const;
    void browse();

    Callbacks callbacks_;
    QShortcut* dismiss_;
    QWidget* card_ = nullptr;
};

}  // namespace ruzovired
