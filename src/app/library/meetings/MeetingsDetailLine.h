#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QtCore/QRectF>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QWidget>

#include "library/MeetingsList.h"

namespace ruzovired {

class AccessibleClickArea;

// The one line under a row's title: status, company, internal tag or deal with its stage, note and
// calendar, between middle dots. It never wraps: when too narrow it drops the stage pills, then
// lets the calendar fall back to its dot, then shortens the parts of lowest priority first; the
// status and the separators always keep their width. The recording dot pulses and the processing
// arc turns unless motion is reduced or a snapshot renders. Texts are plain. A failed upload's reason
// is the help tag of its status label, and its Retry is reached with Tab and reads as the button
// "Retry upload of " and the title. Main thread only.
class MeetingsDetailLine : public QWidget {
    Q_OBJECT

  public:
    // One part (or separator) as laid out: its width and what it shows.
    struct Piece {
        enum class Kind { separator, status, company, deal, note, calendar, internalTag };
        Kind kind = Kind::separator;
        int priority = 3;
        double ideal = 0;
        double minimum = 0;
        double width = 0;
    };
    struct Layout {
        std::vector<Piece> pieces;
        bool showsStage = true;
        bool calendarNamed = true;
        double width() const;
    };
    // Gives each piece its width: all ideal when they fit, else the lowest priorities shrink first
    // (to their minimum), fixed pieces (minimum equal to ideal) never.
    static void fit(std::vector<Piece>& pieces, double available);

    MeetingsDetailLine(MeetingsList::Entry entry, bool isRetrying, std::function<void()> onRetry,
                       QWidget* parent = nullptr);

    void setEntry(MeetingsList::Entry entry, bool isRetrying);
    Layout layoutFor(double available) const;
    bool isAnimating() const;
    // The retry control, when the status offers one.
    QRectF retryRect() const;
    QString retryAccessibleName() const;
    // The keyboard's and screen readers' way to Retry; out of reach while the status offers none.
    AccessibleClickArea& retryControl() const { return *retryControl_; }
    // The help tag at `point`: the calendar's over the calendar part, a failed upload's reason over
    // its status label, else empty.
    QString helpAt(const QPointF& point) const;
    // The help tag of the calendar part, empty without one.
    QString calendarHelp() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    Layout build(bool showsStage, bool calendarNamed) const;
    double partIdeal(const MeetingsList::DetailPart& part, bool showsStage, bool calendarNamed) const;
    void paintPart(QPainter& painter, const MeetingsList::DetailPart& part, const QRectF& box,
                   bool showsStage, bool calendarNamed);
    void startMotion();
    // Where the status part of a failed upload draws its label and its Retry, in this line.
    struct FailedStatusRects {
        QRectF label;
        QRectF retry;
    };
    std::optional<FailedStatusRects> failedStatusRects() const;
    void placeRetryControl();

    MeetingsList::Entry entry_;
    bool isRetrying_;
    std::function<void()> onRetry_;
    QVariantAnimation dotPulse_;
    QVariantAnimation spinnerTurn_;
    QRectF calendarRect_;
    AccessibleClickArea* retryControl_;
};

}  // namespace ruzovired
