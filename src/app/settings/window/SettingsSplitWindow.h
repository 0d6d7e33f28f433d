#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QtWidgets/QWidget>

#include "settings/SettingsPane.h"

class QListWidget;
class QStackedWidget;
class QLabel;
class QVBoxLayout;

namespace ruzovired {

class VisibleCalendarsCard;
class VisibleCalendarsModel;

// The Settings window's content: a 210-pixel sidebar (Meetings, a "Settings" header, the seven
// panes) beside the detail of the current pane under its title. No selection shows General. Each
// pane's view is placed by its owner; until then a pane shows only its title. `paneChosen` follows
// a choice in the sidebar, not `showPane`. Main thread only; Qt parent ownership.
class SettingsSplitWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSidebarWidth = 210;

    explicit SettingsSplitWindow(QWidget* parent = nullptr);

    void showPane(std::optional<SettingsPane> pane);
    SettingsPane pane() const { return pane_; }
    // Takes the view over as the pane's content, replacing the one before.
    void setPaneView(SettingsPane pane, QWidget* view);
    QWidget* paneView(SettingsPane pane) const;
    QListWidget* sidebar() const { return sidebar_; }

    // Shows the visible-calendars card over the model on the Meetings pane (inset 28 left and right,
    // 18 at the top) and loads the model whenever the Meetings or General pane becomes the one shown.
    // The model must outlive the window.
    void setVisibleCalendars(VisibleCalendarsModel* model, bool initiallyExpanded,
                             std::function<void()> onOpenCalendarIntegration);
    VisibleCalendarsCard* visibleCalendarsCard() const { return calendarsCard_; }

  signals:
    void paneChosen(SettingsPane pane);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void followInk();
    void addPanePage(SettingsPane pane);
    void selectInSidebar(SettingsPane pane);
    void loadVisibleCalendars();

    SettingsPane pane_ = SettingsPane::general;
    QListWidget* sidebar_ = nullptr;
    QLabel* header_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    std::map<SettingsPane, QWidget*> pages_;
    QVBoxLayout* detailColumn_ = nullptr;
    VisibleCalendarsModel* visibleCalendars_ = nullptr;
    QWidget* calendarsSlot_ = nullptr;
    VisibleCalendarsCard* calendarsCard_ = nullptr;
};

}  // namespace ruzovired
