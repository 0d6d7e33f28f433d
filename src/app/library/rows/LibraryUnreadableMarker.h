#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

// Stands where the play button would for a recording that cannot be read: a 29-point circle with
// a dashed strong edge and a faint "?". Draws only. Main thread only.
class LibraryUnreadableMarker final : public QWidget {
    Q_OBJECT

  public:
    explicit LibraryUnreadableMarker(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ruzovired
