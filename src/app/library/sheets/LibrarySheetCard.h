#pragma once

#include <QtWidgets/QFrame>

namespace ruzovired {

// The frame of a confirmation card: its content in a column 8 points apart, inset 20 points at the
// sides and 18 at top and bottom, on the base background with a 1-point strong outline on 10-point
// corners. Main thread.
class LibrarySheetCard : public QFrame {
    Q_OBJECT

  public:
    // Takes the content as its child.
    explicit LibrarySheetCard(QWidget* content, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ruzovired
