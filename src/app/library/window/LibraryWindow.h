#pragma once

#include <functional>
#include <memory>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "settings/calendars/VisibleCalendar.h"
// Whole: the guarded pointer below needs the type wherever this header is compiled.
#include "settings/calendars/VisibleCalendarsModel.h"

class QVBoxLayout;

namespace ruzovired {

class LibraryView;
class LibraryWindowModel;
class MeetingsFeedMonitor;
class MeetingsListView;
class ObservingVisibleCalendars;
class PaletteLabel;

// The host of one library window model: the model's error line above the list it shows, the model
// reloaded and refreshed every 3 seconds while the host is on screen, playback and refresh stopped
// when it leaves, and every intent of the list turned into a call on the model. The model is made
// once, from the factory, and lives as long as the host. Draws no background of its own over a
// glass backdrop, else the base colour; rows do not scroll while rendered to an image. Main thread.
class LibraryWindow final : public QWidget {
    Q_OBJECT

  public:
    // What the host lists.
    enum class Style { library, meetingsList };

    // Where the meetings list learns whether the feed answers and which calendars are turned on;
    // neither is owned, and either may be missing (an answering feed, no calendars).
    struct MeetingsSources {
        MeetingsFeedMonitor* feed = nullptr;
        VisibleCalendarsModel* visibleCalendars = nullptr;
    };

    using ModelFactory = std::function<std::unique_ptr<LibraryWindowModel>()>;

    static constexpr double kRefreshInterval = 3;

    LibraryWindow(const ModelFactory& makeModel, bool fillsWidth, Style style, QWidget* parent = nullptr);
    LibraryWindow(const ModelFactory& makeModel, bool fillsWidth, Style style, MeetingsSources sources,
                  QWidget* parent = nullptr);
    ~LibraryWindow() override;

    LibraryWindowModel& model() const { return *model_; }
    Style style() const { return style_; }
    // The list shown in the library style; nothing in another style.
    LibraryView* libraryView() const { return libraryView_; }
    // The list shown in the meetings-list style; nothing in another style.
    MeetingsListView* meetingsListView() const { return meetingsView_; }
    PaletteLabel* errorLine() const { return errorLine_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* makeList();
    LibraryView* makeLibraryView();
    MeetingsListView* makeMeetingsListView();
    void present();
    void presentMeetings(const std::vector<VisibleCalendar>& turnedOn);

    std::unique_ptr<LibraryWindowModel> model_;
    Style style_;
    bool fillsWidth_;
    // The summary footer; the Meetings pane's host shows it.
    bool showsMeetingsFooter_;
    PaletteLabel* errorLine_ = nullptr;
    LibraryView* libraryView_ = nullptr;
    QPointer<MeetingsFeedMonitor> feed_;
    QPointer<VisibleCalendarsModel> visibleCalendars_;
    MeetingsListView* meetingsView_ = nullptr;
    ObservingVisibleCalendars* calendars_ = nullptr;
};

}  // namespace ruzovired
