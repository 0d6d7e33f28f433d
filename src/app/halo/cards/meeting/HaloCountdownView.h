#pragma once

#include <optional>

#include "halo/cards/HaloCardEnvironment.h"
#include "halo/cards/meeting/HaloCountdownContent.h"
#include "halo/cards/shared/HaloQuestionCard.h"

class QLabel;

namespace ruzovired {

class HaloWhoLine;

// The pre-roll countdown without the meeting card: "Starting in" with the count at the end of the
// header, what happens next, and the who line with the acknowledgement time. No control and no
// timer: each count arrives as a new value. Main thread only.
class HaloCountdownView : public HaloQuestionCard {
    Q_OBJECT

  public:
    explicit HaloCountdownView(HaloCardEnvironment environment, QWidget* parent = nullptr);

    void present(const HaloCardInput& input) override;
    void setValue(HaloCountdownContent content);

    const QLabel* countLabel() const { return count_; }
    const HaloWhoLine* whoLine() const { return whoLine_; }

  private:
    HaloCardEnvironment env_;
    QLabel* count_;
    HaloWhoLine* whoLine_;
};

}  // namespace ruzovired
