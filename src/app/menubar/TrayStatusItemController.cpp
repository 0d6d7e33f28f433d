/*
 * Feeds a tray host from the application's state and opens the status menu on clicks. Labels
 * arrive through applyLabel and breathing frames through the driver's signal; both end in
 * showIcon, which leaves the host alone while state and frame are unchanged. A click either closes
 * the open popup, is dropped as the one that dismissed it, or leads to openMenu. The host is
 * optional: without one, icon and tooltip updates are skipped while the menu can still open.
 */
#include "menubar/TrayStatusItemController.h"

#include <string>
#include <utility>

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "diagnostics/PerfSignposts.h"
#include "menubar/HaloMenuPopup.h"
#include "menubar/MenuBarStateLook.h"
#include "menubar/ScreenWorkArea.h"
#include "menubar/StatusMenuPlacement.h"

namespace ruzovired {

namespace {

constexpr double trayIconHeight = 18;

}  // namespace

// Members initialise in declaration order, so environment_ must stay declared before breath_, and
// state_ before shownState_, which read them.
TrayStatusItemController::TrayStatusItemController(StateSource state, MakeMenu makeMenu,
                                                   Environment environment)
    : state_(std::move(state)),
      makeMenu_(std::move(makeMenu)),
      environment_(std::move(environment)),
      breath_(environment_.visibility, environment_.clock,
              [this] {
                  return environment_.host ? environment_.host->iconChangesPerSecond()
                                           : BreathDriver::everyFramePerSecond;
              }),
      shownState_(state_ ? state_() : MenuBarState::idle) {
    connect(&breath_, &BreathDriver::frameChanged, this, [this] { showIcon(false); });
    if (environment_.host) {
        environment_.host->activated = [this](std::optional<QPoint> at) { clicked(at); };
        environment_.host->exportedMenu = [this](bool opening) {
            // An opening menu takes makeMenu_; a read-ahead takes readMenu_ if there is one. The
            // choice is made at each call because readMenuWith can set the reader after
            // construction.
            const MakeMenu& make = opening || !readMenu_ ? makeMenu_ : readMenu_;
            return make ? make() : HaloMenu{};
        };
        shownToolTip_ = StatusItemLabel{shownState_}.tooltip();
        environment_.host->setToolTip(shownToolTip_);
    }
    showIcon(true);
}

TrayStatusItemController::~TrayStatusItemController() {
    // The QPointer is null once the popup has been deleted elsewhere, and deleting null does
    // nothing.
    delete popup_.data();
}

StatusItemController::Factory TrayStatusItemController::factory(Environment environment) {
    return [environment](StateSource state, MakeMenu makeMenu) -> std::shared_ptr<StatusItemController> {
        return std::make_shared<TrayStatusItemController>(std::move(state), std::move(makeMenu), environment);
    };
}

void TrayStatusItemController::clicked(std::optional<QPoint> at) {
    // A click reported without a point keeps the earlier one, which menuAnchor may still use.
    if (at)
        lastClick_ = *at;
    if (popup_ && popup_->isVisible()) {
        popup_->close();
        return;
    }
    // Taking the time out lets one dismissal swallow at most one click: a click 200 ms after it is
    // dropped, being under 600 ms, but another at 400 ms finds no time stored and opens the menu.
    const auto dismissed = std::exchange(dismissedAt_, std::nullopt);
    if (dismissed && environment_.clock && environment_.clock() - *dismissed < dismissingClick)
        return;
    openMenu();
}

void TrayStatusItemController::setStandIn(std::function<std::optional<QRect>()> standIn) {
    standIn_ = std::move(standIn);
}

HaloMenuPopup* TrayStatusItemController::openPopup() const {
    return popup_;
}

void TrayStatusItemController::openMenu() {
    if (!makeMenu_)
        return;
    if (popup_)
        popup_->close();
    PerfSignposts::Interval building(PerfSignposts::kMenuBuild);
    const HaloMenu menu = makeMenu_();
    // Ended by hand so that the measured time covers building the menu and not making or placing
    // the popup.
    building.end();
    // The open interval lasts as long as the popup: it ends when the closed popup is deleted.
    auto opened = std::make_shared<PerfSignposts::Interval>(PerfSignposts::kMenuOpen);
    popup_ = new HaloMenuPopup(menu, environment_.avatars, environment_.clock);
    // The lambda's shared pointer keeps the interval alive after this function returns.
    connect(popup_, &QObject::destroyed, this, [opened] { opened->end(); });
    connect(popup_, &HaloMenuPopup::dismissed, this, [this] {
        if (environment_.clock)
            dismissedAt_ = environment_.clock();
    });
    const QRect anchor = menuAnchor();
    popup_->popUp(anchor.topLeft(), anchor, HaloMenuPopup::outsideClicksOnThisDisplay());
}

QRect TrayStatusItemController::menuAnchor() const {
    if (environment_.host) {
        if (const auto icon = environment_.host->anchorGeometry())
            return *icon;
    }
    if (standIn_) {
        if (const auto standIn = standIn_())
            return *standIn;
    }
    // A menu no click placed (the record-now chord, a second launch, a finished sign-in) opens
    // where the icon was last clicked: the tray has not moved since.
    if (lastClick_)
        return StatusMenuPlacement::pointAnchor(*lastClick_);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return StatusMenuPlacement::pointAnchor({});
    return StatusMenuPlacement::trayArea(screen->geometry(), ScreenWorkArea::available(*screen));
}

void TrayStatusItemController::menuChanged() {
    if (environment_.host)
        environment_.host->menuChanged();
}

void TrayStatusItemController::signInCompleted(bool firstRunComplete) {
    // The zero timer opens the menu from the event loop, after the caller has returned; with
    // `this` as context, it is dropped if the controller is destroyed first.
    if (firstRunComplete)
        QTimer::singleShot(0, this, [this] { openMenu(); });
}

void TrayStatusItemController::applyLabel(const StatusItemLabel& label) {
    if (environment_.host) {
        std::string tooltip = label.tooltip();
        const bool newToolTip = tooltip != shownToolTip_;
        if (newToolTip) {
            shownToolTip_ = std::move(tooltip);
            environment_.host->setToolTip(shownToolTip_);
        }
        // What changes the state or the tooltip (a sign-in, the next meeting) changes the menu too;
        // a line that counts seconds does not, lest a tray read the menu every second.
        if (newToolTip || label.state != shownState_)
            menuChanged();
    }
    // Assigned only after the comparison above, which needs the old state to notice a change.
    shownState_ = label.state;
    const ColorScheme scheme = environment_.scheme ? environment_.scheme() : ColorScheme::light;
    if (label.state == MenuBarState::recording) {
        MenuBarIcon::warmBreathFrames(MenuBarState::recording, trayIconHeight, scheme, true);
        breath_.setBreathingState(MenuBarState::recording);
    } else {
        breath_.setBreathingState(std::nullopt);
    }
    // Comes after the breathing state is set, because showIcon reads the driver's frame.
    showIcon(false);
}

void TrayStatusItemController::refreshIcon() {
    showIcon(true);
}

void TrayStatusItemController::showIcon(bool force) {
    if (!environment_.host)
        return;
    const bool breathing = MenuBarStateLook::pip(shownState_) == MarkPip::breathing;
    // A still icon counts as frame -1, so the driver's frame cannot make it look new. The scheme
    // is not part of the pair, which is why refreshIcon has to force the drawing.
    const auto shown = std::pair(shownState_, breathing ? breath_.frame() : -1);
    if (!force && lastIcon_ == shown)
        return;
    lastIcon_ = shown;
    const ColorScheme scheme = environment_.scheme ? environment_.scheme() : ColorScheme::light;
    QImage image;
    if (breathing) {
        MenuBarIcon::warmBreathFrames(shownState_, trayIconHeight, scheme, false);
        image = MenuBarIcon::breathFrame(shownState_, breath_.frame(), trayIconHeight, scheme);
    }
    // Covers both a state that does not breathe and a breathing frame that came back null.
    if (image.isNull())
        image = MenuBarIcon::panelImage(shownState_, trayIconHeight, scheme);
    const auto symbolic = MenuBarIcon::symbolicName(shownState_);
    environment_.host->setIcon(image,
                               symbolic ? std::optional(QString::fromStdString(*symbolic)) : std::nullopt);
}

}  // namespace ruzovired
