#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QtWidgets/QWidget>

#include "library/LibraryCutoff.h"
#include "library/list/LibraryViewLook.h"

class QScrollArea;
class QVBoxLayout;

namespace ruzovired {

class LibraryButton;
class LibraryRowView;
class LibrarySheetOverlay;
class PaletteLabel;

// The list of the recordings on this computer: the empty state, or the storage banner, the bulk bar
// while choosing and one row per recording; the footer when asked; the confirmation card over it.
// Long-lived: `present` updates it in place, and each recording keeps its row (and its hover) for
// as long as the snapshots hold its id. It changes nothing itself: the mode belongs to the host and
// every intent leaves through a callback (a missing one does nothing). Main thread only.
class LibraryView final : public QWidget {
    Q_OBJECT

  public:
    struct Callbacks {
        std::function<void(const Uuid&)> onPlay;
        std::function<void(const Uuid&)> onStop;
        std::function<void(const std::vector<Uuid>&)> onRequestDelete;
        std::function<void(const std::vector<Uuid>&)> onConfirmDelete;
        std::function<void(const Uuid&)> onRequestTranscriptDelete;
        std::function<void(const Uuid&)> onConfirmTranscriptDelete;
        std::function<void(LibraryCutoff)> onRequestCutoff;
        std::function<void()> onConfirmCutoff;
        std::function<void(LibraryMode)> onSelect;
        std::function<void(const Uuid&)> onRetryUpload;
        std::function<void(const Uuid&)> onExport;
    };

    explicit LibraryView(Callbacks callbacks, QWidget* parent = nullptr);

    void present(LibraryViewLook::Inputs inputs);
    const LibraryViewLook& look() const { return look_; }
    const LibraryViewLook::Inputs& inputs() const { return inputs_; }
    // Adds the id to the selection or takes it out, through `onSelect`; nothing outside selection.
    void toggle(const Uuid& id);

    // The view's parts, for tests and the snapshot scenes.
    std::vector<LibraryRowView*> rowViews() const;
    LibraryRowView* rowView(const Uuid& id) const;
    LibrarySheetOverlay* overlay() const { return overlay_; }
    QWidget* banner() const { return banner_; }
    QWidget* bulkBar() const { return bulkBar_; }
    QWidget* emptyState() const { return emptyState_; }
    QWidget* footer() const { return footer_; }
    LibraryButton* bulkDeleteButton() const { return bulkDelete_; }
    LibraryButton* bulkCancelButton() const { return bulkCancel_; }
    LibraryButton* bannerButton() const { return bannerButton_; }
    QScrollArea* scrollArea() const { return scroll_; }
    double contentOpacity() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildEmptyState(QVBoxLayout* column);
    void buildBanner(QVBoxLayout* column);
    void buildBulkBar(QVBoxLayout* column);
    void buildRows(QVBoxLayout* column);
    void buildFooter(QVBoxLayout* column);
    void presentRows();
    void presentScrolling();
    LibraryRowView* makeRow(const Uuid& id);
    void requestDelete(const std::vector<Uuid>& ids);

    Callbacks callbacks_;
    LibraryViewLook::Inputs inputs_;
    LibraryViewLook look_;
    QWidget* content_ = nullptr;
    QWidget* veil_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QWidget* banner_ = nullptr;
    PaletteLabel* bannerText_ = nullptr;
    LibraryButton* bannerButton_ = nullptr;
    QWidget* bulkBar_ = nullptr;
    PaletteLabel* bulkSummary_ = nullptr;
    LibraryButton* bulkCancel_ = nullptr;
    LibraryButton* bulkDelete_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rowStack_ = nullptr;
    QVBoxLayout* rowColumn_ = nullptr;
    std::map<Uuid, LibraryRowView*> rows_;
    QWidget* footer_ = nullptr;
    PaletteLabel* footerSummary_ = nullptr;
    PaletteLabel* footerOldest_ = nullptr;
    LibrarySheetOverlay* overlay_ = nullptr;
};

}  // namespace ruzovired
