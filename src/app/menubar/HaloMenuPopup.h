#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "menubar/HaloMenu.h"
#include "menubar/HaloMenuTarget.h"

class QVBoxLayout;

namespace ruzovired {

class AvatarImageCache;
class HaloMenuNextView;
class HaloMenuRowView;
class HaloMenuStatusView;

// The status menu on screen: a popup that draws one `HaloMenu`'s entries, owns the target that
// turns a chosen entry's key into its action, hosts the header, status and next-meeting views at
// 300 px (measured once), opens each submenu as a nested popup and is deleted when it closes. The
// menu's clock ticks once a second while the menu asks for it; a paused recording's clock line
// keeps the moment the menu was built. Ctrl+O, Ctrl+L, Ctrl+Alt+R, Ctrl+comma and Ctrl+Q act while
// it is open. An entry is fired after the popup has closed. Main thread only.
class HaloMenuPopup : public QWidget {
    Q_OBJECT

  public:
    using Instant = HaloMenuClock::Instant;
    using Clock = std::function<Instant()>;

    HaloMenuPopup(const HaloMenu& menu, AvatarImageCache* avatars, Clock clock, QWidget* parent = nullptr);
    // A submenu's popup over the menu's target.
    HaloMenuPopup(const std::vector<HaloMenuItem>& items, std::shared_ptr<const HaloMenuTarget> target,
                  HaloMenuPopup* parentMenu);

    // Shows the popup below (or above) the anchor, else at the point, kept on that screen.
    void popUp(QPoint at, std::optional<QRect> anchor);
    // Chooses an entry as a click does: closes every level, then fires its key.
    void activate(const HaloMenuItem& item);
    // Advances the menu's clock as its timer does.
    void tick();

    const std::vector<HaloMenuItem>& items() const { return items_; }
    HaloMenuStatusView* statusView() const { return statusView_; }
    HaloMenuNextView* nextView() const { return nextView_; }
    HaloMenuPopup* openSubmenu() const { return submenu_; }
    bool clockTicking() const { return clockTimer_.isActive(); }
    std::vector<HaloMenuRowView*> rowViews() const;
    void openSubmenuOf(const HaloMenuItem& item, QWidget* row);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void addItems(AvatarImageCache* avatars, const HaloMenu* menu);
    HaloMenuPopup* rootMenu();
    // Moves the keyboard's highlight to the next (or previous) row that acts.
    void moveHighlight(int step);

    std::vector<HaloMenuItem> items_;
    std::shared_ptr<const HaloMenuTarget> target_;
    Clock clock_;
    Instant builtAt_{};
    bool statusTicks_ = false;
    QVBoxLayout* layout_ = nullptr;
    HaloMenuStatusView* statusView_ = nullptr;
    HaloMenuNextView* nextView_ = nullptr;
    QPointer<HaloMenuPopup> submenu_;
    HaloMenuPopup* parentMenu_ = nullptr;
    QTimer clockTimer_;
};

}  // namespace ruzovired
