#pragma once

#include "chrome/HoverTrackingButton.h"

namespace ruzovired {

// The small glyph buttons of a recordings row: the selection box (checked or not), the
// transcript-delete button and the trash button, which shows the risk look while the pointer is
// over it. A button that is not revealed is drawn fully transparent but keeps its place and its
// clicks. Main thread only.
class LibraryRowGlyphButton final : public HoverTrackingButton {
    Q_OBJECT

  public:
    enum class Kind { checkbox, transcript, trash };

    explicit LibraryRowGlyphButton(Kind kind, QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool isBoxChecked() const { return checked_; }
    void setRevealed(bool revealed);
    bool isRevealed() const { return revealed_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Kind kind_;
    bool checked_ = false;
    bool revealed_ = true;
};

}  // namespace ruzovired
