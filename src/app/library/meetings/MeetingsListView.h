#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtWidgets/QWidget>

#include "library/LibraryMode.h"
#include "library/LibrarySnapshot.h"
#include "library/meetings/MeetingsRowView.h"
#include "library/model/MeetingHideModel.h"
#include "meetings/polling/MeetingsFeedState.h"
#include "notifications/rows/ZoneCalendar.h"
#include "settings/calendars/VisibleCalendar.h"

class QScrollArea;
class QVBoxLayout;

namespace ruzovired {

class LibraryListVeil;
class LibrarySheetOverlay;
class MeetingsCalendarFilter;

// The recorded meetings by day, newest first, with the offline and hide banners, the calendar
// filter, the hidden meetings, the first-sync skeleton and the empty state. Everything shown comes
// from the inputs and every action leaves through a callback; the view keeps only the chosen
// calendars and whether the hidden meetings show. Refreshed in place: days are kept by their id and
// rows by their row id, so hover and the filter survive. Main thread only.
class MeetingsListView : public QWidget {
    Q_OBJECT

  public:
    using RowId = Uuid;

    struct Inputs {
        LibrarySnapshot snapshot{};
        std::chrono::system_clock::time_point now{};
        ZoneCalendar calendar = *ZoneCalendar::named("UTC");
        // A confirming mode dims the list and shows its card on top.
        LibraryMode mode{};
        std::optional<RowId> playingId{};
        bool scrollsRows = true;
        CompanyMarkView::ImageLookup markImage = [](const std::string&) { return std::optional<QImage>(); };
        MeetingsFeedState feed{};
        std::optional<std::pair<RowId, MeetingsRowView::Highlight>> highlight{};
        std::vector<VisibleCalendar> turnedOnCalendars{};
        std::set<std::string> initialCalendarFilter{};
        bool calendarFilterOpen = false;
        std::optional<MeetingHideModel::Notice> hideNotice{};
        std::optional<std::string> hideError{};
        MeetingHideModel::HiddenState hiddenMeetings{};
        std::optional<std::string> selfUserId{};
        MeetingHideModel::Roster roster{};
        std::set<RowId> retryingIds{};
    };

    struct Callbacks {
        std::function<void(const RowId&)> onOpen = [](const RowId&) {};
        std::function<void(const RowId&)> onPlay = [](const RowId&) {};
        std::function<void(const RowId&)> onStop = [](const RowId&) {};
        std::function<void(const std::vector<RowId>&)> onRequestDelete = [](const std::vector<RowId>&) {};
        std::function<void(const std::vector<RowId>&)> onConfirmDelete = [](const std::vector<RowId>&) {};
        std::function<void(const RowId&)> onRequestTranscriptDelete = [](const RowId&) {};
        std::function<void(const RowId&)> onConfirmTranscriptDelete = [](const RowId&) {};
        std::function<void(LibraryCutoff)> onRequestCutoff = [](LibraryCutoff) {};
        std::function<void()> onConfirmCutoff = [] {};
        std::function<void(LibraryMode)> onSelect = [](LibraryMode) {};
        std::function<void(const RowId&)> onRetryUpload = [](const RowId&) {};
        std::function<void(const RowId&)> onExport = [](const RowId&) {};
        std::function<void(const RowId&)> onHide = [](const RowId&) {};
        std::function<void()> onUndoHide = [] {};
        std::function<void()> onDismissHideNotice = [] {};
        std::function<void()> onShowHidden = [] {};
        std::function<void(const std::string&)> onRestore = [](const std::string&) {};
    };

    // What fills the area under the filter row.
    enum class Content { hidden, empty, skeleton, days };

    MeetingsListView(Inputs inputs, Callbacks callbacks, QWidget* parent = nullptr);
    ~MeetingsListView() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    std::vector<LibraryRow> shownRows() const;
    Content content() const { return content_; }
    MeetingsList::Phase phase() const { return phase_; }
    // The parts on show, for the host and tests.
    QWidget* offlineBanner() const { return offline_; }
    QWidget* hideBanner() const { return hideBanner_; }
    MeetingsCalendarFilter* filter() const { return filter_; }
    QWidget* contentWidget() const { return content_widget_; }
    LibrarySheetOverlay* overlay() const { return overlay_; }
    // The opacity the list under the overlay reads at.
    double listOpacity() const;
    std::vector<std::string> dayIds() const;
    // The days whose sections are built: in the scrolling form those that came near the viewport,
    // in the plain form all of them.
    std::vector<std::string> builtDayIds() const;
    MeetingsRowView* row(const RowId& id) const;
    // The scroll area of the scrolling form; kept across refreshes while the days show.
    QScrollArea* scrollArea() const { return scroll_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // One day in the stack: until it is built, a stand-in of its estimated height.
    struct DaySlot {
        MeetingsList::Day day;
        QWidget* holder = nullptr;
        bool built = false;
    };

    void rebuild();
    void rebuildBanners();
    void rebuildContent();
    void presentOverlay();
    void makeDaysPage();
    void rebuildDays();
    void buildDay(DaySlot& slot);
    void buildDaysNearViewport();
    static int estimatedHeight(const MeetingsList::Day& day);
    QWidget* makeEmptyState();
    MeetingsRowView* rowFor(const MeetingsList::Entry& entry);
    void dispatch(const RowId& id, MeetingsList::MenuItem::Kind kind);
    std::set<std::string> selection() const;

    Inputs inputs_;
    Callbacks callbacks_;
    std::optional<std::set<std::string>> chosenCalendars_;
    bool showsHidden_ = false;
    MeetingsList::Phase phase_;
    Content content_ = Content::days;

    QVBoxLayout* layout_;
    QWidget* offline_ = nullptr;
    QWidget* hideBanner_ = nullptr;
    QWidget* filterRow_ = nullptr;
    MeetingsCalendarFilter* filter_ = nullptr;
    QWidget* content_widget_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* daysStack_ = nullptr;
    std::vector<DaySlot> slots_;
    std::map<RowId, MeetingsRowView*> rows_;
    LibraryListVeil* veil_ = nullptr;
    LibrarySheetOverlay* overlay_ = nullptr;
};

}  // namespace ruzovired
