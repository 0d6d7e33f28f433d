#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "library/MeetingsList.h"

namespace ruzovired {

// The 30 × 30 tile that opens a meetings-list row: the company's logo when the lookup has it
// (filling the tile, cropped, never stretched), else the initial on its tint, the brand mark for an
// internal meeting, or a telephone when no company is known; clipped to 8-point rounded corners
// under a 0.5-point border. Holds no state of its own: the lookup is asked at every paint. Main
// thread.
class CompanyMarkView : public QWidget {
    Q_OBJECT

  public:
    using ImageLookup = std::function<std::optional<QImage>(const std::string& url)>;

    static constexpr int kSide = 30;

    CompanyMarkView(MeetingsList::Mark mark, ImageLookup image, QWidget* parent = nullptr);

    void setMark(MeetingsList::Mark mark);
    void setImageLookup(ImageLookup image);
    const MeetingsList::Mark& mark() const { return mark_; }
    QSize sizeHint() const override { return {kSide, kSide}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void paintInitials(QPainter& painter, const MeetingsList::Initials& initials, bool dark) const;

    MeetingsList::Mark mark_;
    ImageLookup image_;
};

}  // namespace ruzovired
