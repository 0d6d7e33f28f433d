#pragma once

#include <QtWidgets/QWidget>

#include "menubar/HaloMenuMeetings.h"

namespace ruzovired {

// The next meeting's card in the status menu: the live starts line after a dot, the title cut at
// the end, the time range and platform, and "›" when the meeting offers recording; highlighted it
// turns to white on the accent fill. 300 px wide, its height fixed when built. Main thread only.
class HaloMenuNextView : public QWidget {
    Q_OBJECT

  public:
    using Instant = HaloMenuMeetings::Instant;

    HaloMenuNextView(HaloMenuMeetings::Next next, Instant now, QWidget* parent = nullptr);

    void setNow(Instant now);
    void setHighlighted(bool highlighted);
    QString startsText() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HaloMenuMeetings::Next next_;
    Instant now_;
    bool highlighted_ = false;
};

}  // namespace ruzovired
