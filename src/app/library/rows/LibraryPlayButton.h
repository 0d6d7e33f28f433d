#pragma once

#include <QtCore/QString>

#include "chrome/HoverTrackingButton.h"

namespace ruzovired {

// The round 29-point play or stop button of a recordings row: the glyph in the accent ink while
// the pointer is over it, muted otherwise, on a `surface2` disc with a 1-point ring (accent while
// hovered). Pressing has no look of its own. Main thread only.
class LibraryPlayButton final : public HoverTrackingButton {
    Q_OBJECT

  public:
    explicit LibraryPlayButton(QWidget* parent = nullptr);

    // "play.fill" or "stop.fill".
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_ = QStringLiteral("play.fill");
};

}  // namespace ruzovired
