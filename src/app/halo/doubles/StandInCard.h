#pragma once

#include <QtCore/QPointer>
#include <QtCore/QSize>

#include "halo/cards/HaloCard.h"

class QLineEdit;

namespace ruzovired {

// Test double of a Halo card: a platter of a fixed size naming the case it
// stands for. The pill's grows while the controller's hover flag is up and reports the pointer's
// crossings; the pill and the stop card can be dragged; the classify one holds a text field.
class StandInCard : public HaloCard {
    Q_OBJECT

  public:
    explicit StandInCard(HaloRootKind kind, QWidget* parent = nullptr);

    void present(const HaloCardInput& input) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The resting size of a kind, and the pill's hover size.
    static QSize restingSize(HaloRootKind kind);
    static QSize hoveredPillSize() { return {360, 96}; }

    QLineEdit* textField() const { return textField_; }
    const HaloCardInput& input() const { return input_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void followHover();

    HaloRootKind kind_;
    HaloCardInput input_;
    QLineEdit* textField_ = nullptr;
    QPointer<HaloWindowState> followed_;
};

}  // namespace ruzovired
