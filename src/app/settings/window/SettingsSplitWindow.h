#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QtWidgets/QWidget>

#include "configuration/InfoPlist.h"
#include "halo/glass/GlassRendering.h"
#include "settings/SettingsPane.h"

class QListWidget;
class QStackedWidget;
class QLabel;
class QVBoxLayout;

namespace ruzovired {

class OrvikGlassBackdrop;
class VisibleCalendarsCard;
class VisibleCalendarsModel;
class RuzoviredSettingsStore;

// The Settings window's content: a 210-pixel sidebar (Meetings, the muted "Settings" header, the
// seven panes, each with its symbol) beside the detail of the current pane under its title. No
// selection shows General with no row highlighted. Sidebar and detail lie on glass backdrops over
// the sunken and the base surface that follow the glass look of the followed store. Each pane's
// view is placed by its owner; until then a pane shows only its title. `paneChosen` follows a
// choice in the sidebar, not `showPane`. Main thread only; Qt parent ownership.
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

    // The glass look follows the store's preferences from now on.
    void followStore(const RuzoviredSettingsStore& store);
    void setGlass(GlassRendering glass);
    const GlassRendering& glass() const { return glass_; }
    OrvikGlassBackdrop& sidebarBackdrop() const { return *sidebarBackdrop_; }
    OrvikGlassBackdrop& detailBackdrop() const { return *detailBackdrop_; }

    // The version line: the given text, else the build's own, else "—".
    static QString version(const std::optional<std::string>& versionText, const PlistDictionary* info);
    // The same for this window: its version text, else the installed build's information.
    QString version() const;
    void setVersionText(std::optional<std::string> text) { versionText_ = std::move(text); }

    // Shows the visible-calendars card over the model on the Meetings pane (inset 28 left and right,
    // 18 at the top) and loads the model whenever the Meetings or General pane becomes the one shown,
    // except in a snapshot rendering. The model must outlive the window.
    void setVisibleCalendars(VisibleCalendarsModel* model, bool initiallyExpanded,
                             std::function<void()> onOpenCalendarIntegration);
    VisibleCalendarsCard* visibleCalendarsCard() const { return calendarsCard_; }

  signals:
    void paneChosen(SettingsPane pane);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildSidebar();
    void addPanePage(SettingsPane pane);
    void selectInSidebar(std::optional<SettingsPane> pane);
    void loadVisibleCalendars();

    SettingsPane pane_ = SettingsPane::general;
    GlassRendering glass_ = GlassRendering::systemDefault();
    std::optional<std::string> versionText_;
    OrvikGlassBackdrop* sidebarBackdrop_ = nullptr;
    OrvikGlassBackdrop* detailBackdrop_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    std::map<SettingsPane, QWidget*> pages_;
    std::map<SettingsPane, QVBoxLayout*> slots_;
    QVBoxLayout* meetingsStack_ = nullptr;
    VisibleCalendarsModel* visibleCalendars_ = nullptr;
    QWidget* calendarsSlot_ = nullptr;
    VisibleCalendarsCard* calendarsCard_ = nullptr;
};

}  // namespace ruzovired
