#pragma once

#include <optional>
#include <string>

#include <QtWidgets/QWidget>

#include "menubar/HaloMenuStatus.h"

class QLabel;

namespace ruzovired {

// Draws one status block at the top of the status menu: the dot and headline, the recording's
// clock line, the detail lines in their tones (wrapping within 300 px), and the boxed notes (the
// standing disclosure with its emphasis, the claim verbatim). `setNow` moves the clock line. Main
// thread only.
class HaloMenuStatusView : public QWidget {
    Q_OBJECT

  public:
    using Instant = HaloMenuStatus::Instant;

    HaloMenuStatusView(HaloMenuStatus status, Instant now, QWidget* parent = nullptr);

    void setNow(Instant now);
    QString clockText() const;

    // "<title> · 1:05", or the time alone; nothing without a clock start. A start in the future
    // reads "0:00".
    static std::optional<std::string> clockLine(const HaloMenuStatus& status, Instant now);

  private:
    HaloMenuStatus status_;
    QLabel* clock_ = nullptr;
};

}  // namespace ruzovired
