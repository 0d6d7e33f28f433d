#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "library/meetings/MeetingsCalendarOption.h"

namespace ruzovired {

class MeetingsCalendarFilterList;

// The trigger at the head of the meetings list that narrows it to chosen calendars or switches it
// to the hidden meetings: up to three dots of the chosen calendars, the title and a chevron. A
// click opens the entry list as a popup that stays open while calendars are ticked; while a
// snapshot renders, a forced-open list is drawn below the trigger instead. The choice and the
// hidden switch belong to the list view and are reached through the bindings. The trigger takes Tab
// focus, opens with Space or Return (focusing the first entry) and reads as the button
// "Calendar: " and its title. Main thread only.
class MeetingsCalendarFilter : public QWidget {
    Q_OBJECT

  public:
    // One line of the entry list.
    struct Entry {
        enum class Kind { calendar, showAll, hidden };
        Kind kind = Kind::showAll;
        MeetingsCalendarOption option{};

        std::string id() const;
        bool operator==(const Entry&) const = default;
    };

    // The state the filter reads and writes, owned by its list.
    struct Bindings {
        std::function<std::set<std::string>()> selected = [] { return std::set<std::string>{}; };
        std::function<void(std::set<std::string>)> setSelected = [](std::set<std::string>) {};
        std::function<bool()> showsHidden = [] { return false; };
        std::function<void(bool)> setShowsHidden = [](bool) {};
        std::function<void()> onShowHidden = [] {};
    };

    static constexpr std::string_view showAllText = "Show all calendars";
    static constexpr std::string_view hiddenText = "Hidden meetings";
    static constexpr std::string_view allCalendarsText = "All calendars";

    MeetingsCalendarFilter(std::vector<MeetingsCalendarOption> options, Bindings bindings, bool forcedOpen,
                           QWidget* parent = nullptr);
    ~MeetingsCalendarFilter() override;

    static std::vector<Entry> entries(const std::vector<MeetingsCalendarOption>& options, bool showsHidden);
    // The offered options whose ids are chosen, in option order.
    static std::vector<MeetingsCalendarOption> chosen(const std::vector<MeetingsCalendarOption>& options,
                                                      const std::set<std::string>& selected);
    static std::string title(const std::vector<MeetingsCalendarOption>& options,
                             const std::set<std::string>& selected, bool showsHidden);

    void setOptions(std::vector<MeetingsCalendarOption> options);
    const std::vector<MeetingsCalendarOption>& options() const { return options_; }
    // The entry list while it is open (a popup, or the drawn list of a snapshot).
    MeetingsCalendarFilterList* openList() const;
    bool isOpen() const;
    std::string currentTitle() const;
    // Colours of the dots the trigger shows.
    std::vector<QColor> triggerDots() const;
    // Called by the list after each of its actions.
    void refresh();
    // Opens the entry list, or closes it when open (a click on the trigger).
    void toggle();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void placeForcedList();
    // Where the entry list's top-left corner goes, in the trigger's coordinates.
    QPoint listCorner(const QWidget& list) const;

    std::vector<MeetingsCalendarOption> options_;
    Bindings bindings_;
    bool forcedOpen_;
    std::unique_ptr<MeetingsCalendarFilterList> popup_;
    QPointer<MeetingsCalendarFilterList> forcedList_;
};

}  // namespace ruzovired
