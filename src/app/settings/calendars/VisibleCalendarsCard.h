#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "calendars/CalendarVisibilityImpact.h"
#include "settings/calendars/VisibleCalendarsCardContent.h"
#include "support/Url.h"

class QAbstractButton;
class QVBoxLayout;

namespace ruzovired {

class PaletteLabel;
class SettingsDivider;
class SettingsGroup;
class VisibleCalendarRow;
class VisibleCalendarsModel;

// The Meetings pane's card in which the user chooses the calendars the workspace reads and whether
// teammates see their meetings. A view over the model, kept in place: it follows every change of
// the model and calls its operations (which return at once); it keeps only the user's fold choice.
// Sharing with the team is saved only from the confirmation strip's Share. The model must outlive
// the card. Main thread only; Qt ownership.
class VisibleCalendarsCard final : public QWidget {
    Q_OBJECT

  public:
    static constexpr std::string_view title = "Visible calendars";
    static constexpr std::string_view description =
        "Orvik reads meetings from the calendars switched on, here and on the web.";
    static constexpr std::string_view resetTitle = "Reset to default";
    static constexpr std::string_view notConnectedLabel = "Google Calendar isn\u2019t connected";
    static constexpr std::string_view notConnectedDetail =
        "Connect it in Orvik to choose which calendars it reads.";
    static constexpr std::string_view openOrvikTitle = "Open Orvik\u2026";
    static constexpr std::string_view failedLabel = "Couldn\u2019t load your calendars.";
    static constexpr std::string_view tryAgainTitle = "Try again";
    static constexpr std::string_view footerTitle = "Don\u2019t see the calendar you want?";
    static constexpr std::string_view footerDetail =
        "Orvik lists every calendar your Google account can see. Add it in Google Calendar under Other "
        "calendars, then it shows up here.";
    static constexpr std::string_view busyOnlyNote =
        "Free/busy only, so Orvik can\u2019t read these meetings.";
    static constexpr std::string_view turnedOnNote =
        "Starts as Only me: teammates won\u2019t see these meetings. Choose Team to share them.";
    static constexpr std::string_view turnedOffNote =
        "Upcoming meetings from this calendar leave Orvik. Past and recorded ones stay.";
    static constexpr std::string_view showFewer = "Show fewer";
    static constexpr std::string_view onlyMeHelp = "Teammates won\u2019t see these meetings.";
    static constexpr std::string_view teamHelp = "Your team sees these meetings in Orvik.";
    static constexpr std::string_view integrationsPath = "/settings/integrations";

    VisibleCalendarsCard(VisibleCalendarsModel& model, std::function<void()> onOpenOrvik,
                         bool initiallyExpanded, QWidget* parent = nullptr);

    // The confirmation sentence for sharing a calendar: the name inserted unchanged.
    static std::string confirmTeam(const CalendarVisibilityImpact& impact, const std::string& name);
    // The web application's calendar integration page, at the server's scheme, host and port.
    static Url integrationsURL(const Url& base);

    const VisibleCalendarsCardContent& content() const { return content_; }
    bool expanded() const { return expanded_.value_or(initiallyExpanded_); }
    // The calendar rows shown, in order, and the dividers shown between them and before the toggle.
    std::vector<VisibleCalendarRow*> shownRows() const;
    int shownDividers() const;
    VisibleCalendarRow* row(const std::string& id) const;
    QAbstractButton& resetButton() const { return *reset_; }
    QAbstractButton& openOrvikButton() const { return *openOrvik_; }
    QAbstractButton& tryAgainButton() const { return *tryAgain_; }
    QAbstractButton& foldToggle() const { return *toggle_; }
    const PaletteLabel& errorLine() const { return *error_; }
    QWidget& footer() const { return *footer_; }
    QWidget& placeholder() const { return *placeholder_; }
    QWidget& notConnectedRow() const { return *notConnected_; }
    QWidget& failedRow() const { return *failed_; }

  private:
    void refresh();
    void buildHeader(QVBoxLayout& column);
    void buildBodies();
    void arrangeList();
    VisibleCalendarRow* rowFor(const std::string& id);

    QPointer<VisibleCalendarsModel> model_;
    std::function<void()> onOpenOrvik_;
    bool initiallyExpanded_ = false;
    std::optional<bool> expanded_;
    VisibleCalendarsCardContent content_;

    QAbstractButton* reset_ = nullptr;
    SettingsGroup* group_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* notConnected_ = nullptr;
    QAbstractButton* openOrvik_ = nullptr;
    QWidget* failed_ = nullptr;
    QAbstractButton* tryAgain_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listRows_ = nullptr;
    std::map<std::string, VisibleCalendarRow*> rows_;
    std::vector<SettingsDivider*> dividers_;
    QAbstractButton* toggle_ = nullptr;
    PaletteLabel* error_ = nullptr;
    QWidget* footer_ = nullptr;
};

}  // namespace ruzovired
