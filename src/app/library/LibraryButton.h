#pragma once

#include <QtWidgets/QAbstractButton>

#include "library/LibraryButtonStyle.h"

namespace ruzovired {

// A button drawn with `LibraryButtonStyle`, as wide as its label.
class LibraryButton : public QAbstractButton {
    Q_OBJECT

  public:
    LibraryButton(const QString& title, LibraryButtonStyle style, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LibraryButtonStyle style_;
};

}  // namespace ruzovired
