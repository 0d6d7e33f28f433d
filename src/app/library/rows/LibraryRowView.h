#pragma once

#include <array>
#include <functional>

#include <QtWidgets/QWidget>

#include "library/rows/LibraryRowLook.h"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace ruzovired {

class HaloElidedLabel;
class LibraryButton;
class LibraryPlayButton;
class LibraryRowGlyphButton;
class LibraryStatusChip;
class LibraryUnreadableMarker;
class PaletteLabel;

// One recording in the recordings list, updated in place from a new row value and the list's
// flags (hover survives an update). What it shows is `LibraryRowLook`; every intent leaves through
// a callback, bound by the list to the row's id; a missing callback does nothing. Recording texts
// are plain text everywhere, tooltips included. Main thread only.
class LibraryRowView final : public QWidget {
    Q_OBJECT

  public:
    struct Callbacks {
        std::function<void()> onPlay;
        std::function<void()> onStop;
        std::function<void()> onDelete;
        std::function<void()> onDeleteTranscript;
        std::function<void()> onToggle;
        std::function<void()> onRetryUpload;
        std::function<void()> onExport;
    };

    explicit LibraryRowView(Callbacks callbacks, QWidget* parent = nullptr);

    void present(const LibraryRowLook::Inputs& inputs);
    const LibraryRowLook& look() const { return look_; }
    const LibraryRowLook::Inputs& inputs() const { return inputs_; }
    bool isHovering() const { return hovering_; }
    // For tests and the snapshot scenes: the pointer over the row without a pointer.
    void setHoveringForDisplay(bool hovering);

    // The row's parts, for tests and the list.
    QWidget* leadingControl() const;
    LibraryRowGlyphButton* transcriptButton() const { return transcript_; }
    LibraryRowGlyphButton* trashButton() const { return trash_; }
    LibraryStatusChip* chip() const { return chip_; }
    // The visible buttons of the action line, in order.
    std::vector<LibraryButton*> visibleActionButtons() const;
    QString reasonText() const;
    QString subtitleText() const;
    // The subtitle as drawn at the row's present width: cut at the end when it does not fit.
    QString shownSubtitle() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void buildLeading(QHBoxLayout* line);
    void buildTextColumn(QHBoxLayout* line);
    void buildTrailing(QHBoxLayout* line);
    void applyLeading();
    void applyActions();
    void applyAlignment();
    void setHovering(bool hovering);
    static void call(const std::function<void()>& callback);

    Callbacks callbacks_;
    LibraryRowLook::Inputs inputs_;
    LibraryRowLook look_;
    bool hovering_ = false;

    QWidget* leading_ = nullptr;
    QWidget* emptySquare_ = nullptr;
    LibraryRowGlyphButton* checkbox_ = nullptr;
    LibraryPlayButton* play_ = nullptr;
    LibraryUnreadableMarker* marker_ = nullptr;
    QWidget* textColumn_ = nullptr;
    QHBoxLayout* titleLine_ = nullptr;
    HaloElidedLabel* title_ = nullptr;
    HaloElidedLabel* subtitle_ = nullptr;
    LibraryStatusChip* chip_ = nullptr;
    PaletteLabel* reason_ = nullptr;
    QWidget* actionLine_ = nullptr;
    std::array<LibraryButton*, 4> actionButtons_{};
    // Holds the trailing items at the row's end, unless they stand beside the title.
    QWidget* trailingSlot_ = nullptr;
    QWidget* trailing_ = nullptr;
    QVBoxLayout* trailingColumn_ = nullptr;
    PaletteLabel* size_ = nullptr;
    LibraryRowGlyphButton* transcript_ = nullptr;
    LibraryRowGlyphButton* trash_ = nullptr;
};

}  // namespace ruzovired
