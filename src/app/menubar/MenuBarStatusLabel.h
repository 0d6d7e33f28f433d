#pragma once

#include <optional>
#include <string>

#include <QtWidgets/QWidget>

#include "model/MenuBarState.h"

namespace ruzovired {

// The status item's label as a widget: the mark of the state at 18 pt, then either an elapsed time
// or one line about what comes next (the title, the separator at 55 % opacity, the suffix). It asks
// for the whole line and, given less, cuts only the title, at the end: the mark, the separator and
// the suffix always show whole. Trays show only the icon, so the application draws this widget in
// snapshot scenes alone. Texts are plain. Main thread only.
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
    QSize minimumSizeHint() const override;
    // The title as it is drawn at the label's present width; empty without an upcoming line.
    QString shownTitle() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont textFont() const;
    QSizeF markSize() const;
    // Everything of the line but the title: the mark, its gap, and the separator and suffix.
    double widthBesideTitle() const;
    double naturalTitleWidth() const;
    // The title's room at the present width, never more than it needs.
    double titleWidth() const;
    QSize labelSize(double titleWidth) const;

    MenuBarState state_ = MenuBarState::idle;
    std::optional<int> elapsedSeconds_;
    std::optional<Upcoming> upcoming_;
};

}  // namespace ruzovired
