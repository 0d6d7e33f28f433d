#include "menubar/HaloMenuPopup.h"

#include <algorithm>

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

#include "library/LibraryPalette.h"
#include "menubar/HaloMenuHeaderView.h"
#include "menubar/HaloMenuNextView.h"
#include "menubar/HaloMenuRowView.h"
#include "menubar/HaloMenuStatusView.h"

namespace ruzovired {

namespace {

// The card's hover follows the menu's highlight of its entry.
class HaloMenuNextEntry final : public QWidget {
  public:
    HaloMenuNextEntry(HaloMenuNextView* card, QWidget* parent) : QWidget(parent), card_(card) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(card);
        setFixedSize(card->sizeHint());
    }
    std::function<void()> activated;
    std::function<void()> hovered;

  protected:
    void enterEvent(QEnterEvent*) override {
        card_->setHighlighted(true);
        if (hovered)
            hovered();
    }
    void leaveEvent(QEvent*) override { card_->setHighlighted(false); }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (activated)
            activated();
    }

  private:
    HaloMenuNextView* card_;
};

}  // namespace

HaloMenuPopup::HaloMenuPopup(const HaloMenu& menu, AvatarImageCache* avatars, Clock clock, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      items_(menu.items()),
      target_(std::make_shared<HaloMenuTarget>(menu.actions)),
      clock_(std::move(clock)),
      builtAt_(menu.clock.now) {
    setAttribute(Qt::WA_DeleteOnClose);
    statusTicks_ = menu.block && menu.block->clockTicks;
    addItems(avatars, &menu);
    clockTimer_.setInterval(std::chrono::seconds(1));
    connect(&clockTimer_, &QTimer::timeout, this, &HaloMenuPopup::tick);
    if (menu.clock.ticking && clock_)
        clockTimer_.start();
}

HaloMenuPopup::HaloMenuPopup(const std::vector<HaloMenuItem>& items,
                             std::shared_ptr<const HaloMenuTarget> target, HaloMenuPopup* parentMenu)
    : QWidget(parentMenu, Qt::Popup | Qt::FramelessWindowHint),
      items_(items),
      target_(std::move(target)),
      parentMenu_(parentMenu) {
    setAttribute(Qt::WA_DeleteOnClose);
    addItems(nullptr, nullptr);
}

void HaloMenuPopup::addItems(AvatarImageCache* avatars, const HaloMenu* menu) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 5, 0, 5);
    layout_->setSpacing(0);
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    for (const auto& item : items_) {
        if (item.view == HaloMenuItem::View::header && menu) {
            layout_->addWidget(new HaloMenuHeaderView(menu->identity, menu->workspaceName, avatars, this));
        } else if (item.view == HaloMenuItem::View::status && menu && menu->block) {
            statusView_ = new HaloMenuStatusView(*menu->block, builtAt_, this);
            layout_->addWidget(statusView_);
        } else if (item.view == HaloMenuItem::View::next && menu && menu->meetings.next) {
            nextView_ = new HaloMenuNextView(*menu->meetings.next, builtAt_, this);
            auto* entry = new HaloMenuNextEntry(nextView_, this);
            entry->hovered = [this, item, entry] { openSubmenuOf(item, entry); };
            entry->activated = [this, item, entry] { openSubmenuOf(item, entry); };
            layout_->addWidget(entry);
        } else {
            auto* row = new HaloMenuRowView(item, this);
            row->hovered = [this, row] {
                for (auto* other : rowViews())
                    other->setHighlighted(other == row);
                openSubmenuOf(row->item(), row);
            };
            row->activated = [this, row] {
                if (row->item().submenu.empty())
                    activate(row->item());
                else
                    openSubmenuOf(row->item(), row);
            };
            layout_->addWidget(row);
        }
    }
}

std::vector<HaloMenuRowView*> HaloMenuPopup::rowViews() const {
    const auto found = findChildren<HaloMenuRowView*>(QString(), Qt::FindDirectChildrenOnly);
    return std::vector<HaloMenuRowView*>(found.begin(), found.end());
}

void HaloMenuPopup::openSubmenuOf(const HaloMenuItem& item, QWidget* row) {
    if (submenu_) {
        submenu_->close();
        submenu_ = nullptr;
    }
    if (item.submenu.empty() || !item.enabled)
        return;
    submenu_ = new HaloMenuPopup(item.submenu, target_, this);
    submenu_->popUp(row->mapToGlobal(QPoint(row->width() - 4, 0)), std::nullopt);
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
    const auto target = target_;
    const std::string key = item.key;
    for (HaloMenuPopup* level = this; level; level = level->parentMenu_)
        level->hide();
    rootMenu()->close();
    target->fire(key);
}

void HaloMenuPopup::tick() {
    if (!clock_)
        return;
    const Instant now = clock_();
    if (nextView_)
        nextView_->setNow(now);
    if (statusView_ && statusTicks_)
        statusView_->setNow(now);
}

void HaloMenuPopup::popUp(QPoint at, std::optional<QRect> anchor) {
    adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(anchor ? anchor->center() : at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint origin = anchor ? anchor->bottomLeft() + QPoint(0, 1) : at;
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (origin.y() + height() > area.bottom())
            origin.setY((anchor ? anchor->top() : at.y()) - height());
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
        origin.setY(std::clamp(origin.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(origin);
    show();
}

void HaloMenuPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        moveHighlight(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Right) {
        for (auto* row : rowViews()) {
            if (!row->highlighted())
                continue;
            if (!row->item().submenu.empty())
                openSubmenuOf(row->item(), row);
            else if (event->key() != Qt::Key_Right)
                activate(row->item());
            return;
        }
    }
    const QKeySequence pressed(event->keyCombination());
    for (const auto& item : rootMenu()->items_) {
        if (!item.shortcut.empty() && QKeySequence(QString::fromStdString(item.shortcut)) == pressed) {
            activate(item);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void HaloMenuPopup::moveHighlight(int step) {
    std::vector<HaloMenuRowView*> rows;
    for (auto* row : rowViews()) {
        if (row->item().enabled && !row->item().isSeparator &&
            (!row->item().key.empty() || !row->item().submenu.empty()))
            rows.push_back(row);
    }
    if (rows.empty())
        return;
    const auto current = std::find_if(rows.begin(), rows.end(), [](auto* row) { return row->highlighted(); });
    const auto count = std::ptrdiff_t(rows.size());
    const std::ptrdiff_t at = current == rows.end() ? (step > 0 ? 0 : count - 1)
                                                    : ((current - rows.begin()) + step + count) % count;
    for (auto* row : rows)
        row->setHighlighted(row == rows[std::size_t(at)]);
}

void HaloMenuPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::bgBase().resolved(this));
    painter.setPen(LibraryPalette::borderStrong().resolved(this));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace ruzovired
