#pragma once

#include <functional>

#include <QtWidgets/QAbstractButton>

namespace ruzovired {

// A click area its parent draws, made reachable from the keyboard and by screen readers: a
// transparent button over the area that takes Tab focus, is pressed with Space or Return, draws
// only a focus ring while it has focus, and reads as a button with its name, the selected state when
// set, and pressing as its default action. Pointer clicks pass through to the parent, which keeps
// handling them where it draws them. The press handler is given at construction. Main thread only;
// owned by its parent widget.
class AccessibleClickArea final : public QAbstractButton {
    Q_OBJECT

  public:
    AccessibleClickArea(const QString& name, std::function<void()> press, QWidget* parent);

    void setName(const QString& name);
    void setSelectedState(bool selected);
    bool isSelectedState() const { return selected_; }
    // Places the area over `area` of its parent; an empty area takes it out of reach.
    void cover(const QRectF& area);
    // What a press does, as from the keyboard or a screen reader.
    void press();
    // Space, Return or Enter, not repeated: the keys that press a control drawn by hand.
    static bool isPressKey(const QKeyEvent& event);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::function<void()> press_;
    bool selected_ = false;
};

}  // namespace ruzovired
