#pragma once

#include <QtWidgets/QWidget>

#include "library/rows/LibraryRowLook.h"

namespace ruzovired {

// The coloured status capsule of a recordings row: one line of medium text in the tone's ink on
// the tone's colour at 16 % with a 1-point edge at 40 %. Keeps its width and is never squeezed.
// Main thread only.
class LibraryStatusChip final : public QWidget {
    Q_OBJECT

  public:
    explicit LibraryStatusChip(QWidget* parent = nullptr);

    void setStatus(LibraryRowStatus status, const std::optional<std::string>& label);
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LibraryStatusChipLook look_;
};

}  // namespace ruzovired
