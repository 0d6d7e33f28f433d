#pragma once

#include <QtCore/QRectF>
#include <QtWidgets/QAbstractButton>

#include "settings/kit/SettingsInk.h"
#include "settings/kit/SnapshotStillForm.h"

namespace ruzovired {

// The on/off switch of the settings panes, painted (the toolkit has none): a 32 × 18 capsule, the
// accent when on, with a white knob at the end it points to. Live it toggles on click and Space and
// its accessible name is its title; while a snapshot renders it is a still drawing without name or
// input. Either form draws at 0.45 opacity when disabled. Main thread only.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr double kDisabledOpacity = 0.45;

    explicit SettingsSwitch(const QString& title, bool isOn = false, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The knob's square inside a track, at its end for the state.
    static QRectF knobRect(const QRectF& track, bool on);
    static QColor trackColor(const SettingsInk& ink, bool on);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    SnapshotStillForm form_;
};

}  // namespace ruzovired
