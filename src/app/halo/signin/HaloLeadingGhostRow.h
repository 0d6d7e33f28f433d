#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

class HaloButton;

// A row that starts with a ghost button whose text lines up with the text above it: the button
// stands 13 px before the row's leading edge, cancelling its own side inset, and an optional item
// sits at the trailing edge. The part of the button's hover capsule before the edge is not drawn.
// Takes ownership of both. Main thread only.
class HaloLeadingGhostRow : public QWidget {
    Q_OBJECT

  public:
    explicit HaloLeadingGhostRow(HaloButton* button, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    HaloButton* button_;
    QWidget* trailing_;
};

}  // namespace ruzovired
