/*
 * Builds a sidebar list beside a stack of pane pages and keeps the two in step. A choice in the
 * list runs through showPane, which records the pane, raises its page and marks its row with the
 * list's signals blocked; only then is paneChosen emitted. A direct call to showPane takes the
 * same path without that signal. The constructor fills the page and slot maps for every pane, and
 * later lookups rely on those entries. Showing the window or changing pane while it is visible may
 * also load the visible calendars.
 */
#include "settings/window/SettingsSplitWindow.h"

#include <QtGui/QPainter>
#include <QtGui/QShowEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "chrome/OrvikGlassBackdrop.h"
#include "chrome/PaletteLabel.h"
#include "configuration/RuzoviredVersion.h"
#include "settings/calendars/VisibleCalendarsCard.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/kit/SettingsInk.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "settings/window/SettingsGlassRule.h"
#include "settings/window/SettingsPaneStyle.h"
#include "settings/window/SettingsSidebarDelegate.h"
#include "updates/Updater.h"

namespace ruzovired {
namespace {

constexpr double kPaneHeaderPixels = 18.08;
constexpr int kDetailPaddingH = 28;
constexpr int kDetailPaddingV = 22;
constexpr int kDetailSpacing = 18;
constexpr int kSidebarPadding = 10;

QString settingsPaneTitle(SettingsPane pane) {
    const auto title = SettingsPaneStyle::title(pane);
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

// The item has no owner until addItem hands it to the list. The pane travels as an int in
// kPaneRole, which the delegate, the selection handler and selectInSidebar read back; an item
// without that role counts as the section header.
QListWidgetItem* settingsSidebarItem(SettingsPane pane) {
    auto* item = new QListWidgetItem(settingsPaneTitle(pane));
    item->setData(SettingsSidebarDelegate::kPaneRole, static_cast<int>(pane));
    return item;
}

// The sidebar's list keeps its rows 10 pixels from every edge of the column.
class SettingsSidebarList final : public QListWidget {
  public:
    explicit SettingsSidebarList(QWidget* parent) : QListWidget(parent) {
        setViewportMargins(kSidebarPadding, kSidebarPadding, kSidebarPadding, kSidebarPadding);
    }

  protected:
    // Taking focus never chooses a pane: with no row chosen the list would otherwise make its
    // first row current, and so open the meetings.
    void focusInEvent(QFocusEvent* event) override {
        // Read before the base handler runs, since that handler may set a current row itself. The
        // blocker covers both that change and its undoing, so the window's selection handler sees
        // neither.
        const bool hadCurrent = currentItem() != nullptr;
        const QSignalBlocker quiet(this);
        QListWidget::focusInEvent(event);
        if (!hadCurrent) {
            setCurrentItem(nullptr);
        }
    }
};

// The 1-pixel line between sidebar and detail, in the border colour of the current scheme.
class SettingsSplitDivider final : public QWidget {
  public:
    explicit SettingsSplitDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The ink is looked up at each paint, so a repaint after a scheme change picks up the new
        // border colour.
        painter.fillRect(rect(), SettingsInk::of(this).border());
    }
};

QLabel* settingsPaneHeader(SettingsPane pane, QWidget* parent) {
    auto* header = new PaletteLabel(settingsPaneTitle(pane),
                                    KitFonts::font(kPaneHeaderPixels, KitFonts::Weight::semibold),
                                    SettingsInk::adaptive(&SettingsInk::content), false, parent);
    // All pane titles share this object name, so a search by name has to start from a single page
    // to find a particular one.
    header->setObjectName("orvik-settings-pane-header");
    return header;
}

}  // namespace

SettingsSplitWindow::SettingsSplitWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("orvik-settings-split");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The sidebar is built first because the row layout takes its backdrop next, and the showPane
    // call at the end needs its rows.
    buildSidebar();
    row->addWidget(sidebarBackdrop_);
    row->addWidget(new SettingsSplitDivider(this));

    detailBackdrop_ =
        new OrvikGlassBackdrop(SettingsInk::adaptive(&SettingsInk::bgBase),
                               OrvikGlassBackdrop::Base::opaqueSurface, glass_, std::nullopt, this);
    detailBackdrop_->setObjectName("orvik-settings-detail");
    auto* column = new QVBoxLayout(detailBackdrop_);
    column->setContentsMargins(0, 0, 0, 0);
    detail_ = new QStackedWidget(detailBackdrop_);
    addPanePage(SettingsPane::meetings);
    // Together with Meetings this gives every pane a page and a slot. A pane left out here would
    // make the at() lookups in showPane, setPaneView and paneView throw.
    for (const SettingsPane pane : SettingsPaneStyle::settingsPanes) {
        addPanePage(pane);
    }
    column->addWidget(detail_);
    // The sidebar and the divider have fixed widths of 210 and 1, so the stretch gives the detail
    // whatever remains.
    row->addWidget(detailBackdrop_, 1);

    // Connected after the rows and pages exist, because the handler reaches both.
    connect(sidebar_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem*) {
                const QVariant chosen =
                    current != nullptr ? current->data(SettingsSidebarDelegate::kPaneRole) : QVariant();
                if (!chosen.isValid()) {
                    // The section header is no pane: the selection stays where it was.
                    selectInSidebar(pane_);
                    return;
                }
                showPane(static_cast<SettingsPane>(chosen.toInt()));
                // Emitted after showPane, so a listener that asks for pane() already gets the new
                // one.
                emit paneChosen(pane_);
            });
    showPane(SettingsPane::general);
}

void SettingsSplitWindow::buildSidebar() {
    sidebarBackdrop_ =
        new OrvikGlassBackdrop(SettingsInk::adaptive(&SettingsInk::bgSunken),
                               OrvikGlassBackdrop::Base::opaqueSurface, glass_, std::nullopt, this);
    sidebarBackdrop_->setObjectName("orvik-settings-sidebar-backdrop");
    sidebarBackdrop_->setFixedWidth(kSidebarWidth);
    auto* layout = new QVBoxLayout(sidebarBackdrop_);
    layout->setContentsMargins(0, 0, 0, 0);

    sidebar_ = new SettingsSidebarList(sidebarBackdrop_);
    sidebar_->setObjectName("orvik-settings-sidebar");
    sidebar_->setFixedWidth(kSidebarWidth);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setAutoFillBackground(false);
    // List and viewport both leave their background unfilled, so the glass backdrop beneath stays
    // visible between the rows.
    sidebar_->viewport()->setAutoFillBackground(false);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab reaches the list and the arrow keys choose a pane, skipping the section header.
    sidebar_->setFocusPolicy(Qt::StrongFocus);
    sidebar_->setAccessibleName(QStringLiteral("Settings sections"));
    sidebar_->setItemDelegate(new SettingsSidebarDelegate(sidebar_));
    sidebar_->addItem(settingsSidebarItem(SettingsPane::meetings));
    auto* section = new QListWidgetItem(QStringLiteral("Settings"));
    // Without flags the header can be neither selected nor enabled, which selectInSidebar also
    // uses to pass over it.
    section->setFlags(Qt::NoItemFlags);
    sidebar_->addItem(section);
    for (const SettingsPane pane : SettingsPaneStyle::settingsPanes) {
        sidebar_->addItem(settingsSidebarItem(pane));
    }
    layout->addWidget(sidebar_);
}

// Meetings fills the detail under its title; every other pane scrolls when taller than the window.
void SettingsSplitWindow::addPanePage(SettingsPane pane) {
    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    auto* slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    QLabel* title = settingsPaneHeader(pane, body);
    // The slot is an empty layout nested in the page. setPaneView swaps what is in it and leaves
    // the title and margins alone.
    slots_[pane] = slot;
    if (pane == SettingsPane::meetings) {
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(kDetailPaddingH, kDetailPaddingV, kDetailPaddingH, 0);
        header->addWidget(title);
        stack->addLayout(header);
        // Kept for setVisibleCalendars: the header is item 0 and the slot item 1, so a card
        // inserted at 1 pushes the slot to 2.
        meetingsStack_ = stack;
        stack->addLayout(slot, 1);
        body->setParent(detail_);
        pages_[pane] = body;
        detail_->addWidget(body);
        return;
    }
    stack->setContentsMargins(kDetailPaddingH, kDetailPaddingV, kDetailPaddingH, kDetailPaddingV);
    stack->setSpacing(kDetailSpacing);
    stack->addWidget(title);
    stack->addLayout(slot);
    // Takes up the spare height, so a short pane stays at the top instead of spreading out.
    stack->addStretch(1);
    auto* scroll = new QScrollArea(detail_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget takes ownership of the body and turns on its background fill, so the fill can be
    // switched off only after this call.
    scroll->setWidget(body);
    // The scroll area paints its content's background; the backdrop behind it is the background.
    body->setAutoFillBackground(false);
    pages_[pane] = scroll;
    detail_->addWidget(scroll);
}

void SettingsSplitWindow::showPane(std::optional<SettingsPane> pane) {
    const SettingsPane previous = pane_;
    pane_ = pane.value_or(SettingsPane::general);
    detail_->setCurrentWidget(pages_.at(pane_));
    // Passes the optional rather than pane_: with no value, General's page is shown while the
    // sidebar has no row marked.
    selectInSidebar(pane);
    // A window not shown yet loads when it shows.
    if (pane_ != previous && isVisible()) {
        loadVisibleCalendars();
    }
}

void SettingsSplitWindow::setVisibleCalendars(VisibleCalendarsModel* model, bool initiallyExpanded,
                                              std::function<void()> onOpenCalendarIntegration) {
    // Deleting the old slot widget also deletes the card inside it, before the model pointer is
    // replaced. A null model therefore removes the card and stops later loads.
    if (calendarsSlot_ != nullptr) {
        meetingsStack_->removeWidget(calendarsSlot_);
        delete calendarsSlot_;
        calendarsSlot_ = nullptr;
        calendarsCard_ = nullptr;
    }
    visibleCalendars_ = model;
    if (model == nullptr) {
        return;
    }
    calendarsSlot_ = new QWidget(pages_.at(SettingsPane::meetings));
    auto* inset = new QVBoxLayout(calendarsSlot_);
    inset->setContentsMargins(28, 18, 28, 0);
    calendarsCard_ = new VisibleCalendarsCard(*model, std::move(onOpenCalendarIntegration), initiallyExpanded,
                                              calendarsSlot_);
    inset->addWidget(calendarsCard_);
    // Between the pane's title and its list.
    meetingsStack_->insertWidget(1, calendarsSlot_);
    // A window already on screen gets no further show event for this model, so the load starts
    // here; otherwise showEvent starts it.
    if (isVisible()) {
        loadVisibleCalendars();
    }
}

void SettingsSplitWindow::loadVisibleCalendars() {
    // A picture shows the model as it was given: a load there would find no service and turn a
    // loading or not-connected state into the failed one.
    if (AppearanceService::isSnapshotRendering(this)) {
        return;
    }
    if (visibleCalendars_ != nullptr && (pane_ == SettingsPane::meetings || pane_ == SettingsPane::general)) {
        visibleCalendars_->load();
    }
}

void SettingsSplitWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and do not load again.
    if (!event->spontaneous()) {
        loadVisibleCalendars();
    }
}

void SettingsSplitWindow::selectInSidebar(std::optional<SettingsPane> pane) {
    // Without the blocker, marking a row would run the selection handler, which would call
    // showPane again and report a programmatic change as a user's choice.
    const QSignalBlocker quiet(sidebar_);
    if (!pane) {
        sidebar_->setCurrentItem(nullptr);
        // The current row and the selection are separate states in Qt, and the delegate draws its
        // highlight from the selection, so both are cleared.
        sidebar_->clearSelection();
        return;
    }
    for (int row = 0; row < sidebar_->count(); ++row) {
        QListWidgetItem* item = sidebar_->item(row);
        // The flag test has to come with the number test: the header has no pane, its missing
        // value reads as 0, and it would otherwise match a pane numbered 0.
        if ((item->flags() & Qt::ItemIsSelectable) &&
            item->data(SettingsSidebarDelegate::kPaneRole).toInt() == static_cast<int>(*pane)) {
            sidebar_->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
}

// The view must not be the one already in the slot, since the loop destroys the old content before
// the new view is added. The widget goes before its layout item, because the item is what leads to
// it.
void SettingsSplitWindow::setPaneView(SettingsPane pane, QWidget* view) {
    QVBoxLayout* slot = slots_.at(pane);
    while (QLayoutItem* old = slot->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    slot->addWidget(view);
}

QWidget* SettingsSplitWindow::paneView(SettingsPane pane) const {
    // An empty slot has no item 0, so a pane whose view was never set gives null.
    QLayoutItem* item = slots_.at(pane)->itemAt(0);
    return item != nullptr ? item->widget() : nullptr;
}

void SettingsSplitWindow::followStore(const RuzoviredSettingsStore& store) {
    // Applied once at the start, because the signal reports later changes only. Qt drops the
    // connection when the store or this window is destroyed, so the captured references are not
    // used after that.
    setGlass(SettingsGlassRule::glass(store.settings()));
    connect(&store, &RuzoviredSettingsStore::settingsChanged, this,
            [this, &store] { setGlass(SettingsGlassRule::glass(store.settings())); });
}

void SettingsSplitWindow::setGlass(GlassRendering glass) {
    glass_ = glass;
    sidebarBackdrop_->setRendering(glass);
    detailBackdrop_->setRendering(glass);
    // The appearance service is told on every change, so its record for this window matches the
    // backdrops.
    AppearanceService::setGlassBackdropIsBehind(this, glass.isTranslucent());
}

QString SettingsSplitWindow::version(const std::optional<std::string>& versionText,
                                     const PlistDictionary* info) {
    // Only the presence of the text counts: an empty string is still returned as given and does
    // not fall back to the build's version.
    if (versionText) {
        return QString::fromStdString(*versionText);
    }
    if (const auto display = RuzoviredVersion::bundleDisplay(info)) {
        return QString::fromStdString(*display);
    }
    return QStringLiteral("—");
}

QString SettingsSplitWindow::version() const {
    if (versionText_) {
        // With a text set, the null dictionary is never consulted and the bundle information is
        // not read.
        return version(versionText_, nullptr);
    }
    const PlistDictionary info = Updater::bundleInfo();
    return version(std::nullopt, &info);
}

}  // namespace ruzovired
