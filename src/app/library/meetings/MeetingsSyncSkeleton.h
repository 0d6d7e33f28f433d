#pragma once

#include <QtCore/QVariantAnimation>
#include <QtWidgets/QWidget>

namespace ruzovired {

// The placeholder of the first sync: "Syncing your meetings…" over seven grey rows whose bars have
// fixed widths per row; the rows pulse between full and 0.45 opacity unless the desktop asks for
// less motion or a snapshot renders. Main thread only.
class MeetingsSyncSkeleton : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kRows = 7;
    static constexpr double kDimOpacity = 0.45;

    explicit MeetingsSyncSkeleton(QWidget* parent = nullptr);

    // The two bars' shares of the flexible width in row `index`.
    static double firstBar(int index) { return ((index * 37) % 35 + 40) / 100.0; }
    static double secondBar(int index) { return ((index * 23) % 25 + 55) / 100.0; }
    bool isPulsing() const { return pulse_.state() == QAbstractAnimation::Running; }
    double rowOpacity() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QVariantAnimation pulse_;
};

}  // namespace ruzovired
