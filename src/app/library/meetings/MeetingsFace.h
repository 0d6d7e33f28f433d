#pragma once

#include <string>

#include <QtWidgets/QWidget>

namespace ruzovired {

// One attendee as a circle of initials: the tint picked from the name, the same on every launch,
// from the light or dark table as the widget's scheme draws. The initials stay at 8 points whatever
// the size. Main thread only.
class MeetingsFace final : public QWidget {
    Q_OBJECT

  public:
    MeetingsFace(std::string name, int size, QWidget* parent = nullptr);

    // Paints the face centred in `frame`, for owners that draw faces themselves.
    static void paint(QPainter& painter, const QRectF& frame, const std::string& name, bool dark);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string name_;
};

}  // namespace ruzovired
