#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QRect>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include "halo/window/HaloCompositorWatch.h"
#include "halo/window/HaloWindowHold.h"

class QPropertyAnimation;
class QScreen;

namespace ruzovired {

class HaloCard;

// The Halo's floating window: a frameless tool window above other windows on every workspace, out
// of the taskbar, that does not take focus when it shows and takes the pointer only on its card; a
// press into a card that takes the keyboard lets it take the keyboard until it hides.
// Escape inside it, from any child, calls `onCancel`. It draws nothing itself: the hosted card
// does, translucent over a compositor, otherwise opaque and clipped to the card's rounded shape;
// while it shows it follows the compositor as it comes and goes. Main thread only; the controller
// owns it.
class HaloPanel : public QWidget {
    Q_OBJECT

  public:
    // `compositorPresent` answers whether a compositing manager draws the desktop now.
    HaloPanel(bool hideWhileSharing, std::function<bool()> compositorPresent);
    ~HaloPanel() override;

    std::function<void()> onCancel;

    // No window type of this desktop keeps a window out of screen sharing: the preference is kept.
    bool hideWhileSharing() const { return hideWhileSharing_; }
    void setHideWhileSharing(bool value) { hideWhileSharing_ = value; }

    // Hosts a card, replacing (and destroying) the previous one.
    void setContent(std::unique_ptr<HaloCard> card);
    HaloCard* content() const { return content_.get(); }
    void removeContent();

    // Creates the native window with its properties without mapping it.
    void prewarm();
    // Moves to the frame (Qt coordinates) at once or along the Halo's resize curve.
    void applyFrame(const QRect& frame, bool animate);
    // Maps the window without activating it when it is hidden, and holds its place.
    void orderFront();
    // 150 ms from now where and how large the X server has the window, whether it is kept above and
    // out of the taskbar are checked, and the window moved, raised or its state asked for again where
    // the window manager did not see to it: after a show, a change of card or of screens.
    void holdPlace();
    void orderOut();

    // The identifier of a screen's physical display for per-display anchors; none without a name.
    static std::optional<std::string> displayID(const QScreen& screen);
    // From the screen's manufacturer, model, serial number and name.
    static std::optional<std::string> displayID(const QString& manufacturer, const QString& model,
                                                const QString& serial, const QString& name);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void follow(QObject* object);
    void takeFocus();
    void applyShape();
    QRegion cardShape() const;
    void compositorChanged(bool present);
    void resync();
    void checkHoldAfter(int milliseconds);

    bool hideWhileSharing_;
    bool compositor_ = true;
    bool focusTaken_ = false;
    QRect target_;
    QRegion inputShape_;
    std::unique_ptr<HaloCard> content_;
    QPropertyAnimation* animation_ = nullptr;
    HaloCompositorWatch compositorWatch_;
    HaloWindowHold hold_;
    int holdChecks_ = 0;
};

}  // namespace ruzovired
