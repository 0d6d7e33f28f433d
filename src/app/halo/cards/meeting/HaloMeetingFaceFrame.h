#pragma once

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace ruzovired {

// The frame of what shows below the meeting card's row: a hairline from the calendar bar's edge to
// 16 px before the card's end with 10 px under it, then the content indented to the title's edge
// (27 px), 16 px at the end and 14 below. Main thread only.
class HaloMeetingFaceFrame : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kIndent = 27;
    static constexpr int kHairlineReach = 13;

    explicit HaloMeetingFaceFrame(QWidget* parent = nullptr);

    QVBoxLayout* content() const { return content_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* content_;
};

}  // namespace ruzovired
