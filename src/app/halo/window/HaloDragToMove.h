#pragma once

#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointF>

namespace ruzovired {

// Turns a press-and-drag on a widget (the pill, the stop card) into screen points: it reports the
// pointer's global position on every move once it is 3 px from the press, and where it was released
// when it got that far. It never eats an event, so buttons keep their clicks. Install it with
// `attach`; main thread only.
class HaloDragToMove : public QObject {
    Q_OBJECT

  public:
    static constexpr double kThreshold = 3;

    HaloDragToMove(std::function<void(QPointF)> onChanged, std::function<void(QPointF)> onEnded,
                   QObject* parent = nullptr);

    // Follows presses on the widget and its children.
    void attach(QObject* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void(QPointF)> onChanged_;
    std::function<void(QPointF)> onEnded_;
    std::optional<QPointF> press_;
    bool moving_ = false;
};

}  // namespace ruzovired
