#pragma once

#include <optional>
#include <string>

#include <QtWidgets/QWidget>

#include "model/MenuBarState.h"

namespace ruzovired {

// The status item's label as a widget: the mark of the state at 18 pt, then either an elapsed time
// or one line about what comes next (title cut at 138 pt, the separator at 55 % opacity, the
// suffix). Trays show only the icon, so the application draws this widget in snapshot scenes alone.
// Texts are plain. Main thread only.
class MenuBarStatusLabel : public QWidget {
    Q_OBJECT

  public:
    // The one line: a meeting title, "Call detected" or "Stopped", and its suffix.
    struct Upcoming {
        std::string title;
        std::string suffix;
        std::string separator;
        // The line changes every second; the label pipeline reads it, the view does not.
        bool ticksEverySecond = false;
        bool operator==(const Upcoming&) const = default;
        // "title · suffix", or the title alone when the suffix is empty.
        std::string text() const { return suffix.empty() ? title : title + " " + separator + " " + suffix; }
    };

    explicit MenuBarStatusLabel(QWidget* parent = nullptr);

    void setLabel(MenuBarState state, std::optional<int> elapsedSeconds, std::optional<Upcoming> upcoming);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont textFont() const;
    double titleWidth() const;

    MenuBarState state_ = MenuBarState::idle;
    std::optional<int> elapsedSeconds_;
    std::optional<Upcoming> upcoming_;
};

}  // namespace ruzovired
