#pragma once

#include <QtWidgets/QWidget>

#include "halo/cards/meeting/HaloMeetingCardContent.h"

namespace ruzovired {

// The meeting card's time line: the range in the muted colour, then the relative time, semibold in
// the content colour when due; one line, cut at its end. Main thread only.
class HaloMeetingMetaLine : public QWidget {
    Q_OBJECT

  public:
    explicit HaloMeetingMetaLine(QWidget* parent = nullptr);

    void setLine(const HaloMeetingCardContent::MetaLine& line);
    const HaloMeetingCardContent::MetaLine& line() const { return line_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HaloMeetingCardContent::MetaLine line_;
};

}  // namespace ruzovired
