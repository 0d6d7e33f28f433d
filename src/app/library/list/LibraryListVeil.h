#pragma once

#include <QtWidgets/QWidget>

#include "library/LibraryMode.h"

namespace ruzovired {

// Dims a list under a confirmation: the base colour laid over it, so the list reads as drawn at the
// list's opacity on that colour. Hidden at full opacity; lets every click through to the rows.
// Main thread.
class LibraryListVeil final : public QWidget {
  public:
    static constexpr double kDimmedOpacity = 0.4;

    explicit LibraryListVeil(QWidget* parent);

    // True for the modes that show a confirmation card over the list.
    static bool confirms(const LibraryMode& mode);

    void setListOpacity(double opacity);
    double listOpacity() const { return isHidden() ? 1.0 : listOpacity_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double listOpacity_ = 1.0;
};

}  // namespace ruzovired
