/*
 * Shows the status menu and its submenus as popup windows that lay out, draw and operate their own
 * entries. Construction stacks one view per item, and each entry keeps a pointer to its item in
 * `items_`, so that list must not change afterwards. Pointer and key input is resolved to an entry
 * index, which moves the highlight, opens a submenu or fires the item's key through the target
 * shared by the levels. Levels are linked both ways by `parentMenu_` and `submenu_`; clicks
 * outside and lost focus are settled at the root, where `dismissed_` lets the signal go out once.
 */
#include "menubar/HaloMenuPopup.h"

#include <algorithm>
#include <utility>

#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include "halo/avatar/AvatarImageCache.h"
#include "halo/window/HaloX11.h"
#include "library/LibraryPalette.h"
#include "menubar/ScreenWorkArea.h"
#include "menubar/StatusMenuPlacement.h"
#include "support/Overloaded.h"

namespace ruzovired {

namespace {

constexpr int popupWidth = 300;
constexpr int popupPadding = 5;

}  // namespace

HaloMenuPopup::HaloMenuPopup(const HaloMenu& menu, AvatarImageCache* avatars, Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      items_(menu.items()),
      target_(std::make_shared<HaloMenuTarget>(menu.actions)),
      clock_(std::move(clock)),
      builtAt_(menu.clock.now) {
    // `close` then deletes the popup, but through the event loop, so code after a close in the
    // same call still has the object.
    setAttribute(Qt::WA_DeleteOnClose);
    statusTicks_ = menu.block && menu.block->clockTicks;
    addEntries(avatars, &menu);
    clockTimer_.setInterval(std::chrono::seconds(1));
    connect(&clockTimer_, &QTimer::timeout, this, &HaloMenuPopup::tick);
    if (menu.clock.ticking && clock_)
        clockTimer_.start();
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &HaloMenuPopup::followFocus);
}

HaloMenuPopup::HaloMenuPopup(const std::vector<HaloMenuItem>& items,
                             std::shared_ptr<const HaloMenuTarget> target, HaloMenuPopup* parentMenu)
    : QWidget(parentMenu, Qt::Popup | Qt::FramelessWindowHint),
      items_(items),
      target_(std::move(target)),
      parentMenu_(parentMenu) {
    setAttribute(Qt::WA_DeleteOnClose);
    // No menu and no avatars: each item becomes a row, whatever its `view` says, and nothing is
    // tracked as header, status or next.
    addEntries(nullptr, nullptr);
}

void HaloMenuPopup::addEntries(AvatarImageCache* avatars, const HaloMenu* menu) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    entries_.reserve(items_.size());
    int y = popupPadding;
    for (const auto& item : items_) {
        const std::size_t index = entries_.size();
        // A hosted view is built only when the menu is there with the data it shows; otherwise the
        // item falls through to an ordinary row.
        if (item.view == HaloMenuItem::View::header && menu) {
            headerEntry_ = index;
            entries_.push_back({HaloMenuHeaderView(menu->identity, menu->workspaceName), &item});
        } else if (item.view == HaloMenuItem::View::status && menu && menu->block) {
            statusEntry_ = index;
            entries_.push_back({HaloMenuStatusView(*menu->block, builtAt_), &item});
        } else if (item.view == HaloMenuItem::View::next && menu && menu->meetings.next) {
            nextEntry_ = index;
            entries_.push_back({HaloMenuNextView(*menu->meetings.next, builtAt_), &item});
        } else {
            entries_.push_back({HaloMenuRowView(item), &item});
        }
        Entry& entry = entries_.back();
        // Entries follow each other without gaps, so their tops are in ascending order, which the
        // binary search in `entryAt` relies on. With a next card of 74 at top 5, the following
        // entry starts at 79.
        entry.top = y;
        entry.height =
            std::visit(Overloaded{[](const HaloMenuNextView&) { return HaloMenuNextView::height(); },
                                  [](const auto& block) { return block.height(); }},
                       entry.block);
        y += entry.height;
    }
    height_ = y + popupPadding;
    resize(popupWidth, height_);
    if (avatars && headerEntry_) {
        reloadAvatar(avatars);
        connect(avatars, &AvatarImageCache::imagesChanged, this, [this, avatars] { reloadAvatar(avatars); });
    }
}

void HaloMenuPopup::reloadAvatar(AvatarImageCache* avatars) {
    auto& header = std::get<HaloMenuHeaderView>(entries_[*headerEntry_].block);
    if (header.loadAvatar(*avatars))
        update(rectOf(entries_[*headerEntry_]));
}

QSize HaloMenuPopup::sizeHint() const {
    return QSize(popupWidth, height_);
}

const HaloMenuStatusView* HaloMenuPopup::statusView() const {
    return statusEntry_ ? &std::get<HaloMenuStatusView>(entries_[*statusEntry_].block) : nullptr;
}

const HaloMenuNextView* HaloMenuPopup::nextView() const {
    return nextEntry_ ? &std::get<HaloMenuNextView>(entries_[*nextEntry_].block) : nullptr;
}

std::vector<const HaloMenuRowView*> HaloMenuPopup::rowViews() const {
    std::vector<const HaloMenuRowView*> rows;
    for (const auto& entry : entries_) {
        if (const auto* row = std::get_if<HaloMenuRowView>(&entry.block))
            rows.push_back(row);
    }
    return rows;
}

const HaloMenuItem* HaloMenuPopup::highlightedItem() const {
    return highlighted_ ? entries_[*highlighted_].item : nullptr;
}

QRect HaloMenuPopup::entryRect(const HaloMenuItem& item) const {
    for (const auto& entry : entries_) {
        // Matched by address, not by value: two separators compare equal yet have different
        // places. A copy of an item therefore finds nothing and gives an empty rectangle.
        if (entry.item == &item)
            return rectOf(entry);
    }
    return {};
}

QRect HaloMenuPopup::rectOf(const Entry& entry) const {
    return QRect(0, entry.top, popupWidth, entry.height);
}

std::optional<std::size_t> HaloMenuPopup::entryAt(QPoint point) const {
    if (point.x() < 0 || point.x() >= popupWidth)
        return std::nullopt;
    // Finds the first entry that starts below the point; the one before it is the candidate. With
    // entries at 5 and 79, y = 78 steps back to the first, y = 3 has none before it, and a point
    // in the bottom padding fails the height test further down.
    const auto found = std::upper_bound(entries_.begin(), entries_.end(), point.y(),
                                        [](int y, const Entry& entry) { return y < entry.top; });
    if (found == entries_.begin())
        return std::nullopt;
    const auto& entry = *std::prev(found);
    if (point.y() >= entry.top + entry.height)
        return std::nullopt;
    return std::size_t(std::prev(found) - entries_.begin());
}

// Decides what can be lit and reached by the arrow keys: rows that act, and the next card when it
// is enabled and has a submenu. Header and status block are never among them.
bool HaloMenuPopup::highlights(const Entry& entry) const {
    if (const auto* row = std::get_if<HaloMenuRowView>(&entry.block))
        return row->acts();
    return std::holds_alternative<HaloMenuNextView>(entry.block) && entry.item->enabled &&
           !entry.item->submenu.empty();
}

bool HaloMenuPopup::hostsSubmenu(const Entry& entry) const {
    return entry.item->enabled && !entry.item->submenu.empty();
}

void HaloMenuPopup::setHighlight(std::optional<std::size_t> index) {
    // Pointer moves within one entry end here, without a repaint or a new announcement.
    if (highlighted_ == index)
        return;
    if (highlighted_)
        update(rectOf(entries_[*highlighted_]));
    highlighted_ = index;
    if (!highlighted_)
        return;
    update(rectOf(entries_[*highlighted_]));
    // Assistive technologies read the highlighted entry as the popup's name.
    setAccessibleName(QString::fromStdString(entries_[*highlighted_].item->title));
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void HaloMenuPopup::hoverEntry(std::size_t index) {
    const Entry& entry = entries_[index];
    // The identity header and the status block take no highlight and leave an open submenu open.
    if (std::holds_alternative<HaloMenuHeaderView>(entry.block) ||
        std::holds_alternative<HaloMenuStatusView>(entry.block)) {
        if (!(submenu_ && submenuEntry_ == highlighted_))
            setHighlight(std::nullopt);
        return;
    }
    setHighlight(highlights(entry) ? std::optional(index) : std::nullopt);
    // Moving about inside the entry whose submenu is already open must not close and reopen it;
    // for another entry the call closes the old submenu, even if this one has none of its own.
    if (submenuEntry_ != index || !submenu_)
        openSubmenuOf(index);
}

// Takes a global point because each level has its own local coordinates. The point climbs from
// level to level until one contains it, and is dropped if the root does not either.
void HaloMenuPopup::hoverAtGlobal(QPoint global) {
    const QPoint local = mapFromGlobal(global);
    if (rect().contains(local)) {
        if (const auto index = entryAt(local))
            hoverEntry(*index);
    } else if (parentMenu_) {
        parentMenu_->hoverAtGlobal(global);
    }
}

void HaloMenuPopup::openSubmenuOf(std::size_t index) {
    // One submenu per level: the earlier one goes before the new one is made, and `submenuEntry_`
    // is cleared even when the new entry hosts none.
    if (submenu_) {
        submenu_->close();
        submenu_ = nullptr;
    }
    submenuEntry_.reset();
    const Entry& entry = entries_[index];
    if (!hostsSubmenu(entry))
        return;
    submenuEntry_ = index;
    submenu_ = new HaloMenuPopup(entry.item->submenu, target_, this);
    submenu_->popUp(mapToGlobal(QPoint(popupWidth - 4, entry.top)), std::nullopt);
}

bool HaloMenuPopup::holdsPoint(QPoint global) const {
    // Looks from this level downwards, so it answers for the whole menu when asked of the root.
    // Hidden levels are passed over, since they still report a geometry.
    for (const HaloMenuPopup* level = this; level; level = level->submenu_) {
        if (level->isVisible() && level->geometry().contains(global))
            return true;
    }
    return false;
}

bool HaloMenuPopup::holds(const QWindow* window) const {
    // The null test is needed: a level without a native window yet has a null handle, which would
    // match a null focus.
    for (const HaloMenuPopup* level = this; level && window; level = level->submenu_) {
        if (level->windowHandle() == window)
            return true;
    }
    return false;
}

// Connected for the root alone. A null focus, when the application has lost it altogether, counts
// as elsewhere; focus on an open submenu counts as the menu's own.
void HaloMenuPopup::followFocus(QWindow* focus) {
    if (holds(focus)) {
        focused_ = true;
        return;
    }
    // Before the menu ever had the focus, a change elsewhere is not the user turning away from it.
    // The toolkit may close the popup itself as another window takes the focus: it is dismissed
    // all the same.
    if (!focused_ || std::exchange(dismissed_, true))
        return;
    if (isVisible())
        close();
    emit dismissed();
}

HaloMenuPopup::OutsideClicks HaloMenuPopup::outsideClicksOnThisDisplay() {
    // The process keeps its one display: asked once, not with a round trip to the server per menu.
    static const OutsideClicks answer =
        HaloX11::serverIsXWayland() ? OutsideClicks::caught : OutsideClicks::grabbed;
    return answer;
}

// The flag is taken before anything hides: a focus change that the hiding causes then finds
// `dismissed_` set and emits no second signal.
void HaloMenuPopup::dismissByClick() {
    if (std::exchange(dismissed_, true))
        return;
    std::vector<HaloMenuPopup*> levels;
    for (HaloMenuPopup* level = this; level; level = level->submenu_)
        levels.push_back(level);
    // The deepest level goes first, as the toolkit closes its popups.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        (*level)->hide();
    // Hiding keeps the objects; closing the root has it deleted, and the submenus go with it as
    // its children.
    close();
    emit dismissed();
}

HaloMenuPopup* HaloMenuPopup::rootMenu() {
    HaloMenuPopup* root = this;
    while (root->parentMenu_)
        root = root->parentMenu_;
    return root;
}

void HaloMenuPopup::activate(const HaloMenuItem& item) {
    if (!item.enabled || item.key.empty())
        return;
    // Copied first because `item` belongs to a menu that is about to close, and the target must
    // outlast it.
    const auto target = target_;
    const std::string key = item.key;
    for (HaloMenuPopup* level = this; level; level = level->parentMenu_)
        level->hide();
    // The focus leaving the closed menu is no dismissal: an entry was chosen.
    rootMenu()->dismissed_ = true;
    rootMenu()->close();
    // Fired last, so the action runs with these levels already off the screen.
    target->fire(key);
}

void HaloMenuPopup::tick() {
    if (!clock_)
        return;
    const Instant now = clock_();
    if (nextEntry_) {
        std::get<HaloMenuNextView>(entries_[*nextEntry_].block).setNow(now);
        update(rectOf(entries_[*nextEntry_]));
    }
    if (statusEntry_ && statusTicks_) {
        std::get<HaloMenuStatusView>(entries_[*statusEntry_].block).setNow(now);
        update(rectOf(entries_[*statusEntry_]));
    }
}

void HaloMenuPopup::popUp(QPoint at, std::optional<QRect> anchor, OutsideClicks outside) {
    const QScreen* screen = QGuiApplication::screenAt(anchor ? anchor->center() : at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint origin = at;
    if (screen && anchor) {
        origin = StatusMenuPlacement::place(*anchor, screen->geometry(), ScreenWorkArea::available(*screen),
                                            size())
                     .topLeft();
    } else if (screen) {
        const QRect area = ScreenWorkArea::available(*screen);
        // Opens upwards when it would pass the bottom: at y 1000 with a height of 200 and an area
        // ending at 1079, it moves to 800.
        if (origin.y() + height() > area.bottom())
            origin.setY(at.y() - height());
        // The inner `max` keeps the bounds in order, as `clamp` demands, when the popup is larger
        // than the area; it then sits at the left or top edge.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(origin);
    if (!parentMenu_ && outside == OutsideClicks::caught) {
        // Mapped first, the catcher stays below every level: override-redirect windows stack in
        // the order they are mapped.
        catcher_ = std::make_unique<HaloMenuClickCatcher>();
        connect(catcher_.get(), &HaloMenuClickCatcher::pressed, this, &HaloMenuPopup::dismissByClick);
        catcher_->spread();
    }
    show();
}

void HaloMenuPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Closes this level alone; from a submenu the level above stays open.
        close();
        return;
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        moveHighlight(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    }
    // Right opens a submenu but fires nothing; Return and Enter do either. With nothing
    // highlighted these keys go on to the shortcuts.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Right) &&
        highlighted_) {
        const Entry& entry = entries_[*highlighted_];
        if (!entry.item->submenu.empty())
            openSubmenuOf(*highlighted_);
        else if (event->key() != Qt::Key_Right)
            activate(*entry.item);
        return;
    }
    const QKeySequence pressed(event->keyCombination());
    // The root's own items are searched even when a submenu has the keys; items inside submenus
    // are not. A disabled match uses up the key without firing.
    for (const auto& item : rootMenu()->items_) {
        if (!item.shortcut.empty() && QKeySequence(QString::fromStdString(item.shortcut)) == pressed) {
            activate(item);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void HaloMenuPopup::moveHighlight(int step) {
    std::vector<std::size_t> acting;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (highlights(entries_[i]))
            acting.push_back(i);
    }
    if (acting.empty())
        return;
    const auto current = highlighted_ ? std::find(acting.begin(), acting.end(), *highlighted_) : acting.end();
    const auto count = std::ptrdiff_t(acting.size());
    // `at` indexes `acting`, not `entries_`. With no highlight Down starts at the first and Up at
    // the last. Adding `count` keeps the remainder from going negative: of four entries, Up from 0
    // gives (0 - 1 + 4) % 4 = 3, and Down from 3 gives 8 % 4 = 0.
    const std::ptrdiff_t at = current == acting.end() ? (step > 0 ? 0 : count - 1)
                                                      : ((current - acting.begin()) + step + count) % count;
    setHighlight(acting[std::size_t(at)]);
}

void HaloMenuPopup::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (rect().contains(point)) {
        if (const auto index = entryAt(point))
            hoverEntry(*index);
    } else if (parentMenu_) {
        // While a submenu is open it has the pointer: the level under it follows instead.
        parentMenu_->hoverAtGlobal(event->globalPosition().toPoint());
    }
}

void HaloMenuPopup::mousePressEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    // A click outside every level closes them all, not only the open one.
    HaloMenuPopup* root = rootMenu();
    if (!root->holdsPoint(event->globalPosition().toPoint())) {
        event->accept();
        // A click on the catcher may close at once: the catcher takes its release too. The grab
        // alone would hand the release to the window under the pointer once the menu had closed,
        // and a panel's tray icon activates on a release alone, opening the menu again; so the
        // menu keeps the grab until the release.
        if (root->catcher_)
            root->dismissByClick();
        else
            pressedOutside_ = true;
        return;
    }
    // The press landed on another level: the default handling closes a popup pressed outside its
    // own rectangle, which leaves the levels under it open.
    QWidget::mousePressEvent(event);
}

void HaloMenuPopup::mouseReleaseEvent(QMouseEvent* event) {
    // Ends an outside press held until now; clearing the flag in the same step leaves later
    // releases to choose entries again.
    if (std::exchange(pressedOutside_, false)) {
        event->accept();
        rootMenu()->dismissByClick();
        return;
    }
    const QPoint point = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !rect().contains(point))
        return;
    const auto index = entryAt(point);
    if (!index)
        return;
    const Entry& entry = entries_[*index];
    if (!entry.item->enabled || std::holds_alternative<HaloMenuHeaderView>(entry.block) ||
        std::holds_alternative<HaloMenuStatusView>(entry.block))
        return;
    if (!entry.item->submenu.empty())
        openSubmenuOf(*index);
    else
        activate(*entry.item);
}

void HaloMenuPopup::leaveEvent(QEvent*) {
    // A row whose submenu is open keeps its highlight while the pointer moves into the submenu.
    if (highlighted_ && !(submenu_ && submenuEntry_ == highlighted_))
        setHighlight(std::nullopt);
}

void HaloMenuPopup::hideEvent(QHideEvent* event) {
    // Hidden, not deleted: the click that closed the menu may still be on its way through the
    // catcher's window, which goes with this level.
    if (catcher_)
        catcher_->hide();
    QWidget::hideEvent(event);
}

void HaloMenuPopup::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::bgBase().resolved(this));
    painter.setPen(LibraryPalette::borderStrong().resolved(this));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const QRect dirty = event->rect();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        const QRect area = rectOf(entry);
        if (!area.intersects(dirty))
            continue;
        const bool lit = highlighted_ == i;
        // The last case takes the header and the status block, which are drawn without a
        // highlight.
        std::visit(Overloaded{[&](const HaloMenuRowView& row) { row.paint(painter, area, this, lit); },
                              [&](const HaloMenuNextView& next) { next.paint(painter, area, this, lit); },
                              [&](const auto& block) { block.paint(painter, area, this); }},
                   entry.block);
    }
}

}  // namespace ruzovired
