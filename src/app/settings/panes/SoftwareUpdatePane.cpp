/*
 * Shows the installed version, the last update check and the automatic-install switch, and passes
 * the user's actions on to the updater, the store or the notices hook. rebuild fetches the updater
 * and creates all the content afresh, in the constructor and again on each show that does not come
 * from the window system. Between rebuilds only the switch is refreshed, through showAutoInstall.
 * The member pointers to the controls refer to the newest content.
 */
#include "settings/panes/SoftwareUpdatePane.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "configuration/UpdateChannel.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsDivider.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsRow.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/panes/SettingsLinkRow.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "support/ClockStyle.h"
#include "support/DateFormat.h"
#include "support/SkippedHookLog.h"
#include "updates/SoftwareUpdating.h"

namespace ruzovired {

namespace {

QString softwareUpdateText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string SoftwareUpdatePane::statusLine(std::optional<std::chrono::system_clock::time_point> lastCheck,
                                           std::chrono::system_clock::time_point now,
                                           const ZoneCalendar& calendar) {
    if (!lastCheck) {
        return std::string(neverChecked);
    }
    static const DateFormat day("d MMM yyyy");
    // Calendar days are compared, not elapsed hours: a check at 23:50 seen at 00:10 is no longer
    // today and gets its date.
    const bool today = calendar.local(*lastCheck).day == calendar.local(now).day;
    const auto wall = calendar.wall(*lastCheck);
    const std::string when = today ? "today at " + ClockStyle::time(wall) : "on " + day.format(wall);
    return "You're up to date. Checked " + when + ".";
}

std::string SoftwareUpdatePane::versionOf(const std::optional<std::string>& given,
                                          const std::optional<std::string>& bundleDisplay) {
    // Only presence counts, so a given text wins even when it is empty.
    if (given) {
        return *given;
    }
    return bundleDisplay.value_or(std::string(noVersion));
}

SoftwareUpdatePane::SoftwareUpdatePane(RuzoviredSettingsStore& store, Inputs inputs, QWidget* parent)
    : QWidget(parent), store_(store), inputs_(std::move(inputs)) {
    setObjectName("orvik-settings-software-update");
    // A missing clock or calendar is filled in before rebuild, which calls the one and
    // dereferences the other unless this is a test build.
    if (!inputs_.now) {
        inputs_.now = [] { return std::chrono::system_clock::now(); };
    }
    if (!inputs_.calendar) {
        inputs_.calendar = ZoneCalendar::current();
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Connected after rebuild, because showAutoInstall needs the switch that rebuild creates.
    connect(&store_, &RuzoviredSettingsStore::settingsChanged, this, &SoftwareUpdatePane::showAutoInstall);
}

void SoftwareUpdatePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window, and
    // keeps the present content.
    if (!event->spontaneous()) {
        rebuild();
    }
}

void SoftwareUpdatePane::rebuild() {
    // The handlers below read updater_ when they run, so they use the updater fetched by the
    // latest rebuild. Without one, the check button does nothing.
    updater_ = inputs_.updater ? inputs_.updater() : nullptr;
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* updates = new SettingsGroup(content);
    check_ = new SettingsButton(softwareUpdateText(checkTitle));
    check_->setEnabled(!inputs_.isTestBuild);
    connect(check_, &QAbstractButton::clicked, this, [this] {
        if (updater_) {
            updater_->checkForUpdates();
        }
    });
    // A test build shows its fixed line instead of a check result, and both controls are disabled.
    const std::string detail = inputs_.isTestBuild
                                   ? std::string(UpdateChannel::testBuildLine)
                                   : statusLine(updater_ ? updater_->lastUpdateCheckDate() : std::nullopt,
                                                inputs_.now(), *inputs_.calendar);
    versionRow_ = new SettingsRow(QString::fromStdString(std::string(productPrefix) + inputs_.versionText),
                                  QString::fromStdString(detail), false, check_);
    updates->addRow(versionRow_);
    updates->addRow(new SettingsDivider);
    // The starting value is given before toggled is connected, so building the pane writes
    // nothing.
    switch_ = new SettingsSwitch(softwareUpdateText(autoInstallTitle), autoInstallShown());
    switch_->setEnabled(!inputs_.isTestBuild);
    connect(switch_, &QAbstractButton::toggled, this, &SoftwareUpdatePane::writeAutoInstall);
    updates->addRow(new SettingsRow(softwareUpdateText(autoInstallTitle), std::nullopt, false, switch_));
    column->addWidget(updates);

    auto* links = new SettingsGroup(content);
    auto* notices = new SettingsLinkRow(softwareUpdateText(noticesTitle));
    connect(notices, &SettingsLinkRow::clicked, this, [this] {
        if (hookInstalledOrLogged(inputs_.onOpenThirdPartyNotices, "opening the third-party notices")) {
            inputs_.onOpenThirdPartyNotices();
        }
    });
    notices_ = notices;
    links->addRow(notices);
    column->addWidget(links);
    column->addStretch(1);

    // The old content is hidden at once but deleted later, since a rebuild may run inside a signal
    // from one of its own controls. References taken earlier from the accessors, such as
    // checkButton, must not be kept past this point.
    if (content_ != nullptr) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    layout()->addWidget(content_);
}

bool SoftwareUpdatePane::autoInstallShown() const {
    // The updater's own flag wins over the stored preference. With the flag off and the preference
    // on, the switch shows off.
    return updater_ ? updater_->automaticallyDownloadsUpdates() : store_.settings().autoUpdate;
}

void SoftwareUpdatePane::writeAutoInstall(bool on) {
    store_.set(&RuzoviredSettings::autoUpdate, on);
    if (updater_) {
        updater_->setAutomaticallyDownloadsUpdates(on);
    }
    // Reads the value back after both writes, so the switch ends on the flag the updater really
    // holds, even if it did not take the new one.
    showAutoInstall();
}

void SoftwareUpdatePane::showAutoInstall() {
    // Without the blocker, a change made here would raise toggled and run writeAutoInstall,
    // writing the shown value back as if the user had flipped the switch.
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(autoInstallShown());
}

const QLabel& SoftwareUpdatePane::versionLabel() const {
    return versionRow_->label();
}

const QLabel& SoftwareUpdatePane::detailLabel() const {
    // rebuild gives the version row a detail text in either kind of build, which is why the
    // pointer is used unchecked.
    return *versionRow_->detail();
}

}  // namespace ruzovired
