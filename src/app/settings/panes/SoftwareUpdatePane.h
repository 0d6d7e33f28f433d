#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QtWidgets/QWidget>

#include "notifications/rows/ZoneCalendar.h"

class QAbstractButton;
class QLabel;

namespace ruzovired {

class RuzoviredSettingsStore;
class SettingsRow;
class SettingsSwitch;
class SoftwareUpdating;

// The Software Update pane: the installed version with the last check's result, a check the user
// starts, the automatic-install switch and the third-party notices row. It talks to no server: the
// updater checks and installs. Built again each time it shows (the last-check line is not
// refreshed while it shows). The switch writes the preference first, then the updater's flag, and
// shows the updater's flag whenever there is an updater. The store must outlive the pane. Main
// thread only; Qt ownership.
class SoftwareUpdatePane final : public QWidget {
    Q_OBJECT

  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct Inputs {
        // The version after the product name, already resolved (see `versionOf`).
        std::string versionText;
        // Asked each time the pane is built; none when no updater could be made.
        std::function<std::shared_ptr<SoftwareUpdating>()> updater;
        bool isTestBuild = false;
        std::function<void()> onOpenThirdPartyNotices;
        Clock now;
        std::optional<ZoneCalendar> calendar;
    };

    static constexpr std::string_view productPrefix = "Orvik companion ";
    static constexpr std::string_view checkTitle = "Check for updates\u2026";
    static constexpr std::string_view autoInstallTitle = "Install updates automatically";
    static constexpr std::string_view noticesTitle = "Third-party notices";
    static constexpr std::string_view neverChecked = "Never checked";
    static constexpr std::string_view noVersion = "\u2014";

    SoftwareUpdatePane(RuzoviredSettingsStore& store, Inputs inputs, QWidget* parent = nullptr);

    // The last-check line: "Never checked", or the check's time today or its date in the calendar.
    static std::string statusLine(std::optional<std::chrono::system_clock::time_point> lastCheck,
                                  std::chrono::system_clock::time_point now, const ZoneCalendar& calendar);
    // The window's own version text when given, else the bundle's display version, else "—".
    static std::string versionOf(const std::optional<std::string>& given,
                                 const std::optional<std::string>& bundleDisplay);

    // Builds the content again from the updater, the store and the clock.
    void rebuild();

    const QLabel& versionLabel() const;
    const QLabel& detailLabel() const;
    QAbstractButton& checkButton() const { return *check_; }
    SettingsSwitch& autoInstallSwitch() const { return *switch_; }
    QWidget& noticesRow() const { return *notices_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool autoInstallShown() const;
    void writeAutoInstall(bool on);
    void showAutoInstall();

    RuzoviredSettingsStore& store_;
    Inputs inputs_;
    std::shared_ptr<SoftwareUpdating> updater_;
    QWidget* content_ = nullptr;
    SettingsRow* versionRow_ = nullptr;
    QAbstractButton* check_ = nullptr;
    SettingsSwitch* switch_ = nullptr;
    QWidget* notices_ = nullptr;
};

}  // namespace ruzovired
