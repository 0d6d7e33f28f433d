#pragma once

#include <QtWidgets/QAbstractButton>

namespace ruzovired {

// A checklist row's tick: a 16 × 16 circle that only its round area answers;
// filled with the accent and a check mark when done, a faint ring otherwise. No
// chrome, no hover look. Main thread only.
class HaloChecklistTick final : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kSize = 16;

    explicit HaloChecklistTick(QWidget* parent = nullptr);

    void setDone(bool done);
    bool isDone() const { return done_; }

    QSize sizeHint() const override { return {kSize, kSize}; }

  protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool done_ = false;
};

}  // namespace ruzovired
