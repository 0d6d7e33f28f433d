#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "menubar/HaloMenu.h"
#include "menubar/HaloMenuClickCatcher.h"
#include "menubar/HaloMenuHeaderView.h"
#include "menubar/HaloMenuNextView.h"
#include "menubar/HaloMenuRowView.h"
#include "menubar/HaloMenuStatusView.h"
#include "menubar/HaloMenuTarget.h"

namespace ruzovired {

class AvatarImageCache;

// The status menu on screen: one popup widget per menu level that lays out and draws one
// `HaloMenu`'s entries itself (rows measured from the value tree, the header, status and
// next-meeting blocks at 300 px, measured once), tracks the pointer's and the keyboard's highlight
// over them, owns the target that turns a chosen entry's key into its action, opens each submenu as
// a nested popup and is deleted when it closes. The menu's clock ticks once a second while the menu
// asks for it; a paused recording's clock line keeps the moment the menu was built. Ctrl+O, Ctrl+L,
// Ctrl+Alt+R, Ctrl+comma and Ctrl+Q act while it is open. An entry is fired after the popup has
// closed. A menu that held the keyboard focus closes when the focus goes to a window that is none
// of its levels. Under XWayland a click on a Wayland surface (the panel, the desktop, another
// program) never reaches the popup's pointer grab, and GNOME Shell's panel and bare desktop and
// Plasma's panel move no focus either: there the menu's first level spreads a catcher of clicks
// below itself. A click outside every level closes them all, on a plain X server once its release
// has come through the grab too. Either way `dismissed` says so.
// Main thread only.
class HaloMenuPopup : public QWidget {
    Q_OBJECT

  public:
    using Instant = HaloMenuClock::Instant;
    using Clock = std::function<Instant()>;
    // How a click outside the menu reaches it: through the pointer grab alone, or also over a
    // catcher spread below the first level, where the grab never sees clicks on other surfaces.
    enum class OutsideClicks { grabbed, caught };

    // Caught under XWayland, grabbed on any other X server (and off X11).
    static OutsideClicks outsideClicksOnThisDisplay();

    HaloMenuPopup(const HaloMenu& menu, AvatarImageCache* avatars, Clock clock, QWidget* parent = nullptr);
    // A submenu's popup over the menu's target.
    HaloMenuPopup(const std::vector<HaloMenuItem>& items, std::shared_ptr<const HaloMenuTarget> target,
                  HaloMenuPopup* parentMenu);

    // Shows the popup beside the anchor, away from the panel it sits in, else at the point; kept
    // on that screen's available area. A first level whose outside clicks are caught shows the
    // catcher first.
    void popUp(QPoint at, std::optional<QRect> anchor, OutsideClicks outside = OutsideClicks::grabbed);
    // Chooses an entry as a click does: closes every level, then fires its key.
    void activate(const HaloMenuItem& item);
    // Advances the menu's clock as its timer does.
    void tick();

    const std::vector<HaloMenuItem>& items() const { return items_; }
    const HaloMenuStatusView* statusView() const;
    const HaloMenuNextView* nextView() const;
    HaloMenuPopup* openSubmenu() const { return submenu_; }
    // The catcher below the first level, while its outside clicks are caught.
    HaloMenuClickCatcher* clickCatcher() const { return catcher_.get(); }
    bool clockTicking() const { return clockTimer_.isActive(); }
    // The drawn rows (entries without a hosted view), in menu order.
    std::vector<const HaloMenuRowView*> rowViews() const;
    // The highlighted entry, if any.
    const HaloMenuItem* highlightedItem() const;
    // Where the entry is drawn, in the popup's coordinates; empty for an item it does not draw.
    QRect entryRect(const HaloMenuItem& item) const;
    QSize sizeHint() const override;

  signals:
    // The menu closed because the focus went elsewhere, not by a choice, a key or its owner.
    void dismissed();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    using Block = std::variant<HaloMenuRowView, HaloMenuHeaderView, HaloMenuStatusView, HaloMenuNextView>;
    struct Entry {
        Block block;
        const HaloMenuItem* item = nullptr;
        int top = 0;
        int height = 0;
    };

    void addEntries(AvatarImageCache* avatars, const HaloMenu* menu);
    void reloadAvatar(AvatarImageCache* avatars);
    HaloMenuPopup* rootMenu();
    std::optional<std::size_t> entryAt(QPoint point) const;
    bool highlights(const Entry& entry) const;
    bool hostsSubmenu(const Entry& entry) const;
    // The pointer over an entry: highlights it when it acts, opens its submenu, closes another.
    void hoverEntry(std::size_t index);
    // The pointer at a global point outside this level: the level under it, if any, follows it.
    void hoverAtGlobal(QPoint global);
    void setHighlight(std::optional<std::size_t> index);
    void openSubmenuOf(std::size_t index);
    // Moves the keyboard's highlight to the next (or previous) entry that acts.
    void moveHighlight(int step);
    QRect rectOf(const Entry& entry) const;
    // Whether the window is this level or one of the submenus open from it.
    bool holds(const QWindow* window) const;
    void followFocus(QWindow* focus);
    // Whether the global point is on this level or one of the submenus open from it.
    bool holdsPoint(QPoint global) const;
    // A click outside every level: the first level closes them all and says `dismissed`.
    void dismissByClick();

    std::vector<HaloMenuItem> items_;
    std::vector<Entry> entries_;
    std::shared_ptr<const HaloMenuTarget> target_;
    Clock clock_;
    Instant builtAt_{};
    bool statusTicks_ = false;
    std::optional<std::size_t> statusEntry_;
    std::optional<std::size_t> nextEntry_;
    std::optional<std::size_t> headerEntry_;
    std::optional<std::size_t> highlighted_;
    std::optional<std::size_t> submenuEntry_;
    int height_ = 0;
    QPointer<HaloMenuPopup> submenu_;
    HaloMenuPopup* parentMenu_ = nullptr;
    // The focus reached one of the menu's levels since it opened.
    bool focused_ = false;
    // `dismissed` was said, or an entry chosen: the focus going elsewhere says nothing more.
    bool dismissed_ = false;
    // The grab handed this level a press outside every level: its release closes them all.
    bool pressedOutside_ = false;
    QTimer clockTimer_;
    std::unique_ptr<HaloMenuClickCatcher> catcher_;
};

}  // namespace ruzovired
