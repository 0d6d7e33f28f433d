#pragma once

#include <optional>

#include <QtWidgets/QWidget>

#include "menubar/HaloMenuHeaderView.h"
#include "menubar/HaloMenuNextView.h"
#include "menubar/HaloMenuStatusView.h"

namespace ruzovired {

// The top of the status menu drawn as one still card for the snapshot mode: the identity header when
// there is one, the status block, and the next meeting when there is one, stacked flush left on the
// panel surface in a rounded rectangle. Nothing is highlighted and no clock advances. Main thread only.
class HaloMenuSceneCard final : public QWidget {
  public:
    HaloMenuSceneCard(int width, std::optional<HaloMenuHeaderView> header, HaloMenuStatusView status,
                      std::optional<HaloMenuNextView> next, QWidget* parent = nullptr);

    bool hasHeader() const { return header_.has_value(); }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int width_;
    std::optional<HaloMenuHeaderView> header_;
    HaloMenuStatusView status_;
    std::optional<HaloMenuNextView> next_;
};

}  // namespace ruzovired
