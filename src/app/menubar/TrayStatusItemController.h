#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include "appearance/ColorScheme.h"
#include "menubar/BreathDriver.h"
#include "menubar/StatusItemController.h"
#include "menubar/StatusItemHost.h"
#include "menubar/StatusItemLabel.h"

namespace ruzovired {

class AvatarImageCache;
class HaloMenuPopup;

// The status item in the tray: the host shows the state's icon (a new image only when the state,
// the breathing frame or the scheme changes, the breathing sampled as often as the host takes a new
// icon; the idle mark edged to read on any panel and named by its symbolic icon, which the tray may
// draw instead) and the label's line as its tooltip; a tray that draws the menu itself gets a fresh
// one each time it asks (the reading builder's while it only reads ahead) and hears when it
// changed; every click builds a fresh menu and opens it in a popup beside the icon, or beside the
// point the tray reported for the click when it does not say where the icon is. A menu opened
// without a click goes where the last click was, else by the tray area of the primary screen (the
// trailing end of its panel), never at the pointer, which a Wayland panel's click does not move;
// while something stands in for a missing tray, the menu opens beside that instead. A click on the
// item while its menu is open closes the menu, and so does the click that took the focus from it: a
// panel's report of that click, arriving just after, does not open it again. Main thread only;
// lives for the process.
class TrayStatusItemController : public QObject, public StatusItemController {
    Q_OBJECT

  public:
    struct Environment {
        std::shared_ptr<StatusItemHost> host;
        BreathVisibility* visibility = nullptr;
        AvatarImageCache* avatars = nullptr;
        std::function<MenuBarIcon::Instant()> clock;
        std::function<ColorScheme()> scheme;
    };

    // How long after the focus left the menu a click on the item is the click that took it.
    static constexpr std::chrono::milliseconds dismissingClick{600};

    TrayStatusItemController(StateSource state, MakeMenu makeMenu, Environment environment);
    // An open menu goes with the item: its actions reach the model the item was built over.
    ~TrayStatusItemController() override;

    void openMenu() override;
    void signInCompleted(bool firstRunComplete) override;
    void readMenuWith(MakeMenu read) override { readMenu_ = std::move(read); }
    void menuChanged() override;
    // Shows a new label: the state's icon, and the tooltip when its text changed; the host hears
    // that the menu changed when either did.
    void applyLabel(const StatusItemLabel& label);
    // The scheme changed: the icon is drawn again.
    void refreshIcon();
    // Without a tray, what stands in for the icon: where it is on screen, nothing while it does
    // not show.
    void setStandIn(std::function<std::optional<QRect>()> standIn);

    HaloMenuPopup* openPopup() const;
    // The breathing, whose timer firings a test may stand in for.
    BreathDriver& breath() { return breath_; }

    // A factory for the status item's start-up over this environment.
    static Factory factory(Environment environment);

  private:
    void showIcon(bool force);
    // A click on the item, as the tray reports it.
    void clicked(std::optional<QPoint> at);
    // What the menu opens beside.
    QRect menuAnchor() const;

    StateSource state_;
    MakeMenu makeMenu_;
    MakeMenu readMenu_;
    Environment environment_;
    BreathDriver breath_;
    MenuBarState shownState_;
    std::string shownToolTip_;
    std::optional<std::pair<MenuBarState, int>> lastIcon_;
    QPointer<HaloMenuPopup> popup_;
    std::optional<QPoint> lastClick_;
    std::function<std::optional<QRect>()> standIn_;
    std::optional<MenuBarIcon::Instant> dismissedAt_;
};

}  // namespace ruzovired
