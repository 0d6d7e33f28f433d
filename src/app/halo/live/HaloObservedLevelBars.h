#pragma once

#include <QtCore/QPointer>

#include "halo/live/HaloLevelBars.h"
#include "halo/live/HaloLevelValues.h"

namespace ruzovired {

// The level bars following the live level values by themselves: each change of the readings
// redraws the bars and nothing around them, and only while the bars can be seen; hidden, they let
// the readings pass and take the latest when they show again. The values object must outlive the
// observation or be replaced first; main thread only.
class HaloObservedLevelBars final : public HaloLevelBars {
    Q_OBJECT

  public:
    explicit HaloObservedLevelBars(QWidget* parent = nullptr);

    // Observes these values from now on (nothing: keeps the last readings).
    void observe(HaloLevelValues* levels);
    HaloLevelValues* observed() const { return levels_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void takeObservedReadings();

    QPointer<HaloLevelValues> levels_;
    QMetaObject::Connection observation_;
};

}  // namespace ruzovired
