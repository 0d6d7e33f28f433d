/*
 * Builds the startup, Halo and calendar groups and ties their controls to two sources: the
 * settings store and the login-item model. A user's change goes to its source, and that source's
 * change signal brings the pane up to date through showStoredValues or showLoginItem. Both read
 * the source again and take nothing from the control. The position menu works differently: its
 * entries come from a closure that reads the store and the current display on each call. The
 * groups are built before the signals are connected, because both refresh methods use widgets made
 * there.
 */
#include "settings/panes/GeneralPane.h"

#include <optional>
#include <utility>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "halo/window/HaloPanel.h"
#include "library/LibraryPalette.h"
#include "menubar/RecordNowHotKey.h"
#include "settings/kit/SettingsDivider.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsGroupHeader.h"
#include "settings/kit/SettingsKeyHint.h"
#include "settings/kit/SettingsRow.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/login/LoginItemModel.h"
#include "settings/panes/GeneralPaneText.h"
#include "settings/panes/SettingsLinkRow.h"
#include "settings/panes/SettingsPopUpButton.h"
#include "settings/panes/SettingsPreferenceSwitch.h"
#include "settings/panes/VisibleCalendarsRow.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired {
namespace {

constexpr double kGeneralLineFont = 11.76;

QString generalPositionTitle(HaloPosition position) {
    return QString::fromStdString(GeneralPaneText::positionTitle(position));
}

// The error line under the switch wraps inside the card, inset like the row's text.
QHBoxLayout* generalLineLayout(QWidget* line) {
    // Constructed with the line as parent, the layout is installed on it and owned by it; the
    // caller only adds the contents.
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(14, 0, 14, 10);
    layout->setSpacing(10);
    return layout;
}

}  // namespace

GeneralPane::GeneralPane(RuzoviredSettingsStore& store, LoginItemModel& loginItem,
                         std::function<void()> onOpenMeetings, VisibleCalendarsModel* visibleCalendars,
                         std::function<void()> onOpenCalendars, bool recordNowChordAvailable,
                         DisplayKey currentDisplayID, QWidget* parent)
    : QWidget(parent), store_(store), loginItem_(loginItem), currentDisplayID_(std::move(currentDisplayID)) {
    setObjectName("orvik-settings-general");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* startup = new SettingsGroup(this);
    startup->addRow(makeLoginBlock());
    startup->addRow(new SettingsDivider);
    recordNowRow_ = new SettingsRow(
        "Record now", QString::fromStdString(GeneralPaneText::recordNowDetail(recordNowChordAvailable)),
        false,
        new SettingsKeyHint(QString::fromUtf8(RecordNowHotKey::chord.data(), RecordNowHotKey::chord.size())));
    startup->addRow(recordNowRow_);
    startup->addRow(new SettingsDivider);
    auto* meetings =
        new SettingsLinkRow(QString::fromUtf8("Meetings\u2026"), new SettingsKeyHint("Ctrl+L"), nullptr);
    // The callback is moved into the handler, which then owns it. An empty one makes the click do
    // nothing instead of throwing.
    connect(meetings, &SettingsLinkRow::clicked, this, [open = std::move(onOpenMeetings)] {
        if (open) {
            open();
        }
    });
    meetingsRow_ = meetings;
    startup->addRow(meetings);
    column->addWidget(startup);

    column->addWidget(new SettingsGroupHeader("Halo", std::nullopt, this));
    column->addWidget(makeHaloGroup());
    calendarGroup_ = makeCalendarGroup(visibleCalendars, std::move(onOpenCalendars));
    column->addWidget(calendarGroup_);
    column->addStretch(1);

    connect(&store_, &RuzoviredSettingsStore::settingsChanged, this, &GeneralPane::showStoredValues);
    connect(&loginItem_, &LoginItemModel::changed, this, &GeneralPane::showLoginItem);
    // The login error line is created visible, so this first call is needed to hide it when there
    // is no error. The position text needs no such call, as makeHaloGroup has already set it.
    showLoginItem();
}

// Default for the constructor's currentDisplayID. It looks the screen up on each call, so the
// position menu's closure follows a change of primary screen.
std::optional<std::string> GeneralPane::primaryDisplayID() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? HaloPanel::displayID(*screen) : std::nullopt;
}

QWidget* GeneralPane::makeLoginBlock() {
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The starting state is passed in before toggled is connected, so building the switch cannot
    // change the login item.
    login_ = new SettingsSwitch("Start at login", loginItem_.isEnabled());
    // The switch shows what the system reports afterwards, never the value asked for.
    connect(login_, &QAbstractButton::toggled, this, [this](bool on) { loginItem_.setEnabled(on); });
    stack->addWidget(
        new SettingsRow("Start at login", QString("Orvik starts quietly in the tray."), false, login_));

    // The label gets a wrapper of its own so that the line's margins disappear with it; hiding the
    // label alone would leave the 10 below it. Adding the label to the wrapper's layout makes the
    // wrapper its parent, which showLoginItem relies on when it hides parentWidget().
    auto* errorLine = new QWidget(block);
    loginError_ = new PaletteLabel({}, KitFonts::font(kGeneralLineFont), LibraryPalette::statusRisk(), true);
    generalLineLayout(errorLine)->addWidget(loginError_, 1);
    stack->addWidget(errorLine);
    return block;
}

QWidget* GeneralPane::makeHaloGroup() {
    auto* halo = new SettingsGroup(this);
    // Run again for each list of entries, so the choices and the marked one come from the settings
    // of that moment. With top left stored, the entry titled "Top left" is the one marked. The
    // closure captures the pane and calls currentDisplayID_, which must therefore hold a callable.
    auto items = [this] {
        std::vector<SettingsPopUpButton::Item> entries;
        const RuzoviredSettings& settings = store_.settings();
        for (const HaloPosition position : GeneralPaneText::positionChoices(settings, currentDisplayID_())) {
            entries.push_back(
                {generalPositionTitle(position), position == settings.haloPosition, false,
                 [this, position] { store_.binding(&RuzoviredSettings::haloPosition).set(position); }});
        }
        return entries;
    };
    position_ = new SettingsPopUpButton(GeneralPaneText::kPositionTitle, items);
    position_->setText(generalPositionTitle(store_.settings().haloPosition));
    halo->addRow(new SettingsRow(GeneralPaneText::kPositionTitle,
                                 QString("Halo stays at the top edge of the display your meeting is on."),
                                 false, position_));
    halo->addRow(new SettingsDivider);
    elapsed_ = SettingsPreferenceSwitch::make(store_, &RuzoviredSettings::showElapsed,
                                              "Show elapsed time while recording");
    halo->addRow(new SettingsRow("Show elapsed time while recording", std::nullopt, false, elapsed_));
    halo->addRow(new SettingsDivider);
    hideWhileSharing_ = SettingsPreferenceSwitch::make(store_, &RuzoviredSettings::hideWhileSharing,
                                                       "Hide while screen sharing");
    halo->addRow(new SettingsRow(
        "Hide while screen sharing",
        QString("Remembered only: no Linux desktop can keep the capsule out of a screen share, "
                "so it shows in what you share."),
        false, hideWhileSharing_));
    return halo;
}

QWidget* GeneralPane::makeCalendarGroup(VisibleCalendarsModel* visibleCalendars,
                                        std::function<void()> onOpenCalendars) {
    auto* group = new SettingsGroup(this);
    // Without a calendars model the group still gets a row, a fixed one naming the workspace.
    // calendarsRow_ then stays null and onOpenCalendars is dropped unused, so callers of
    // calendarsRow() must check for null.
    if (visibleCalendars != nullptr) {
        calendarsRow_ = new VisibleCalendarsRow(*visibleCalendars, std::move(onOpenCalendars));
        group->addRow(calendarsRow_);
    } else {
        auto* workspace = new PaletteLabel("Google Workspace", KitFonts::font(13.04),
                                           SettingsInk::adaptive(&SettingsInk::contentMuted), false);
        group->addRow(new SettingsRow("Calendar", std::nullopt, false, workspace));
    }
    return group;
}

// Runs on the first show as well as on later ones. It does not set the switch itself: that happens
// in showLoginItem, when the model signals a change.
void GeneralPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A change made elsewhere while the window showed another pane shows on return.
    loginItem_.refresh();
}

void GeneralPane::showStoredValues() {
    const RuzoviredSettings& settings = store_.settings();
    SettingsPreferenceSwitch::show(elapsed_, settings.showElapsed);
    SettingsPreferenceSwitch::show(hideWhileSharing_, settings.hideWhileSharing);
    position_->setText(generalPositionTitle(settings.haloPosition));
    // The titles differ much in length, "Top left" against "Custom (where you left it)", so the
    // layout is told to ask for the button's size again.
    position_->updateGeometry();
}

// Sets the switch from the model's state, so a request the system did not carry out does not stay
// on show. The error line is visible exactly while the model holds an error text; with none the
// label is emptied and its wrapper hidden, which takes the margins away too.
void GeneralPane::showLoginItem() {
    SettingsPreferenceSwitch::show(login_, loginItem_.isEnabled());
    loginError_->setText(QString::fromStdString(loginItem_.errorText().value_or(std::string())));
    loginError_->parentWidget()->setVisible(loginItem_.errorText().has_value());
}

}  // namespace ruzovired
