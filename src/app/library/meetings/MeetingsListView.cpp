/*
 * Shows the meetings page: banners, a calendar filter and one content area holding the days, the
 * hidden meetings, an empty state or a skeleton. setInputs replaces all inputs and runs rebuild,
 * which works out the phase and then refreshes banners, filter options, content and overlay in
 * that order. The filter's own changes go straight to rebuildContent. On a scrolling page, days
 * start as empty holders and are filled as they come near the viewport. Row widgets are kept by id
 * in rows_, so they outlive the day widgets around them. User actions leave through callbacks_.
 */
#include "library/meetings/MeetingsListView.h"

#include <algorithm>

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryCopy.h"
#include "library/list/LibraryListVeil.h"
#include "library/meetings/MeetingsCalendarFilter.h"
#include "library/meetings/MeetingsCalendarOption.h"
#include "library/meetings/MeetingsHiddenList.h"
#include "library/meetings/MeetingsHideBanner.h"
#include "library/meetings/MeetingsOfflineBanner.h"
#include "library/meetings/MeetingsSyncSkeleton.h"
#include "library/sheets/LibrarySheetOverlay.h"
#include "settings/kit/SettingsDivider.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsGroupHeader.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

QString meetingsListText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// How far beyond the viewport days are built ahead of the scrolling, and the viewport height
// assumed before the list is first laid out.
constexpr int kMeetingsDaysReach = 640;
// Stand-in heights of a day not built yet: its header and top padding, one row and its divider,
// the "No meetings" line. Only the scroll bar reads them.
constexpr int kMeetingsDayHeadEstimate = 16 + 18 + 6;
constexpr int kMeetingsRowEstimate = 54 + 1;
constexpr int kMeetingsNoneEstimate = 16;

}  // namespace

MeetingsListView::MeetingsListView(Inputs inputs, Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      callbacks_(std::move(callbacks)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    MeetingsCalendarFilter::Bindings bindings;
    // The bindings read through `this`, so the filter sees the current choice and not a copy from
    // construction.
    bindings.selected = [this] { return selection(); };
    bindings.setSelected = [this](std::set<std::string> chosen) {
        chosenCalendars_ = std::move(chosen);
        rebuildContent();
    };
    bindings.showsHidden = [this] { return showsHidden_; };
    bindings.setShowsHidden = [this](bool shows) {
        showsHidden_ = shows;
        rebuildContent();
    };
    bindings.onShowHidden = [this] { callbacks_.onShowHidden(); };
    filterRow_ = new QWidget(this);
    auto* filterLine = new QHBoxLayout(filterRow_);
    filterLine->setContentsMargins(28, 10, 28, 0);
    filterLine->addStretch(1);
    // Starts without options; rebuild at the end of the constructor supplies them.
    filter_ = new MeetingsCalendarFilter({}, std::move(bindings), inputs_.calendarFilterOpen, filterRow_);
    filterLine->addWidget(filter_);
    // The veil and the overlay stay out of the layout and float over it, so presentOverlay and
    // resizeEvent set their geometry by hand.
    veil_ = new LibraryListVeil(this);
    overlay_ = new LibrarySheetOverlay(
        {.onConfirmDelete = [this](const std::vector<RowId>& ids) { callbacks_.onConfirmDelete(ids); },
         .onConfirmTranscriptDelete = [this](const RowId& id) { callbacks_.onConfirmTranscriptDelete(id); },
         .onRequestCutoff = [this](LibraryCutoff cutoff) { callbacks_.onRequestCutoff(cutoff); },
         .onConfirmCutoff = [this] { callbacks_.onConfirmCutoff(); },
         .onSelect = [this](LibraryMode mode) { callbacks_.onSelect(std::move(mode)); }},
        this);
    // Comes last, because rebuild uses the filter, the veil and the overlay.
    rebuild();
}

MeetingsListView::~MeetingsListView() = default;

void MeetingsListView::setInputs(Inputs inputs) {
    // The chosen calendars and showsHidden_ live outside the inputs, so the user's choices last
    // through a refresh.
    inputs_ = std::move(inputs);
    rebuild();
}

std::set<std::string> MeetingsListView::selection() const {
    // The initial filter counts only until the user chooses. An empty set is a choice too and does
    // not fall back.
    return chosenCalendars_.value_or(inputs_.initialCalendarFilter);
}

std::vector<LibraryRow> MeetingsListView::shownRows() const {
    // The options come from all rows, not the narrowed ones, so choosing one calendar does not
    // remove the others from the list.
    const auto options = MeetingsCalendarOption::options(inputs_.snapshot.rows, inputs_.turnedOnCalendars);
    const auto narrowed = MeetingsCalendarOption::narrow(inputs_.snapshot.rows, selection(), options);
    return {narrowed.begin(), narrowed.end()};
}

void MeetingsListView::rebuild() {
    // Worked out first, because both the banners and the content branch on it.
    phase_ = MeetingsList::phase(inputs_.snapshot.rows, inputs_.feed.everPolled, inputs_.feed.isOffline,
                                 inputs_.now, inputs_.calendar);
    rebuildBanners();
    filter_->setOptions(MeetingsCalendarOption::options(inputs_.snapshot.rows, inputs_.turnedOnCalendars));
    rebuildContent();
    presentOverlay();
}

void MeetingsListView::presentOverlay() {
    veil_->setListOpacity(LibraryListVeil::confirms(inputs_.mode) ? LibraryListVeil::kDimmedOpacity : 1.0);
    overlay_->present(inputs_.snapshot, inputs_.mode);
    veil_->setGeometry(rect());
    overlay_->setGeometry(rect());
    // Widgets newly added by the banners and the content stack above their older siblings, so the
    // veil and then the overlay are raised after them. The order keeps the overlay above the veil.
    veil_->raise();
    overlay_->raise();
}

double MeetingsListView::listOpacity() const {
    return veil_->listOpacity();
}

void MeetingsListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    veil_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

void MeetingsListView::rebuildBanners() {
    delete offline_;
    // Set to null because a new banner is made only in some cases, and the later check of
    // hideBanner_ must not see the deleted one.
    offline_ = nullptr;
    delete hideBanner_;
    hideBanner_ = nullptr;
    // Counts the banners put in, so the order stays offline, hiding, filter row, content,
    // whichever of the banners are absent.
    int slot = 0;
    if (phase_.kind == MeetingsList::Phase::Kind::offline) {
        offline_ =
            new MeetingsOfflineBanner(QString::fromStdString(MeetingsList::offlineText(phase_.asOf)), this);
        layout_->insertWidget(slot++, offline_);
    }
    // An error takes the place of the notice when both are set. It gets no Undo and no close
    // glyph, so it stays until the inputs change.
    if (inputs_.hideError) {
        hideBanner_ = new MeetingsHideBanner(QString::fromStdString(*inputs_.hideError), true, std::nullopt,
                                             std::nullopt, this);
    } else if (inputs_.hideNotice) {
        hideBanner_ = new MeetingsHideBanner(
            meetingsListText(MeetingsList::hiddenToast), false, [this] { callbacks_.onUndoHide(); },
            [this] { callbacks_.onDismissHideNotice(); }, this);
    }
    if (hideBanner_) {
        layout_->insertWidget(slot++, hideBanner_);
    }
    // After the first call the row is already in the layout; inserting it again moves it to its
    // place below the banners.
    layout_->insertWidget(slot, filterRow_);
    filterRow_->setVisible(phase_.kind != MeetingsList::Phase::Kind::firstSync);
}

void MeetingsListView::rebuildContent() {
    // Detached first, so that deleting the old days does not delete the rows with them. buildDay
    // takes back the rows it needs through rowFor, and the sweep at the end deletes those still
    // without a parent.
    for (auto& [id, row] : rows_) {
        row->setParent(nullptr);
    }
    const bool showsDays =
        !showsHidden_ && !inputs_.snapshot.isEmpty() && phase_.kind != MeetingsList::Phase::Kind::firstSync;
    // The days' page stays while the days show in the same form, so a refresh keeps the scrolling.
    const bool keepsPage = showsDays && content_ == Content::days && daysStack_ != nullptr &&
                           (scroll_ != nullptr) == inputs_.scrollsRows;
    if (!keepsPage) {
        // The scroll area, the days' stack and the slots' holders all live inside this widget, so
        // their pointers are cleared with it.
        delete content_widget_;
        content_widget_ = nullptr;
        scroll_ = nullptr;
        daysStack_ = nullptr;
        slots_.clear();
        // The order of the cases matters: the hidden list wins even when there are no meetings,
        // and an empty snapshot gives the empty state even during the first sync.
        if (showsHidden_) {
            content_ = Content::hidden;
            content_widget_ = new MeetingsHiddenList(
                inputs_.hiddenMeetings, inputs_.calendar, inputs_.selfUserId, inputs_.roster,
                [this](const std::string& id) { callbacks_.onRestore(id); });
        } else if (inputs_.snapshot.isEmpty()) {
            content_ = Content::empty;
            content_widget_ = makeEmptyState();
        } else if (!showsDays) {
            content_ = Content::skeleton;
            content_widget_ = new MeetingsSyncSkeleton;
        } else {
            content_ = Content::days;
            makeDaysPage();
        }
        // The stretch gives the content all the height left by the banners and the filter row.
        layout_->addWidget(content_widget_, 1);
    }
    if (content_ == Content::days) {
        rebuildDays();
    }
    // Rows no longer listed, or of days not built, go with their widgets.
    for (auto it = rows_.begin(); it != rows_.end();) {
        // A row has a parent again only if a day's group took it in. Without days on show none
        // has, so all rows are deleted here.
        if (!it->second->parent()) {
            delete it->second;
            // erase returns the next position, since the erased iterator can no longer be
            // advanced.
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    filter_->refresh();
}

void MeetingsListView::makeDaysPage() {
    auto* days = new QWidget;
    daysStack_ = new QVBoxLayout(days);
    daysStack_->setContentsMargins(0, 2, 0, 18);
    daysStack_->setSpacing(0);
    // Without scrolling the page is itself the content and scroll_ stays null, which the other
    // methods read as "build every day".
    if (!inputs_.scrollsRows) {
        content_widget_ = days;
        return;
    }
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // The scroll area sizes its page to the page's minimum; the days want their natural height,
    // or the cards would shrink to their borders.
    days->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    scroll_->setWidget(days);
    // Taking the page turns its background filling on; the list's own background shows through.
    days->setAutoFillBackground(false);
    auto* bar = scroll_->verticalScrollBar();
    // Scrolling changes the value; a resize or a change in the page's height changes the range.
    // Building a day can itself change the range and lead back here, but slots already built are
    // skipped, so this comes to an end.
    connect(bar, &QScrollBar::valueChanged, this, [this] { buildDaysNearViewport(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { buildDaysNearViewport(); });
    content_widget_ = scroll_;
}

void MeetingsListView::rebuildDays() {
    // Kept by day id, because the slots are about to be replaced and a refresh may add or drop
    // days.
    std::set<std::string> wasBuilt;
    for (const auto& slot : slots_) {
        if (slot.built) {
            wasBuilt.insert(slot.day.id());
        }
    }
    while (auto* item = daysStack_->takeAt(0)) {
        // The rows were detached in rebuildContent, so deleting a day's holder leaves them alive.
        // This method must therefore not run without that step. The stretch has no widget, and
        // deleting null does nothing.
        delete item->widget();
        delete item;
    }
    slots_.clear();
    auto* page = daysStack_->parentWidget();
    QWidget* raised = nullptr;
    for (auto& day : MeetingsList::sections(shownRows(), inputs_.now, inputs_.calendar)) {
        auto* holder = new QWidget(page);
        holder->setObjectName(QString::fromStdString(day.id()));
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        daysStack_->addWidget(holder);
        // A forced people highlight opens the faces over the next day, so its day is drawn on top.
        const bool peopleShown =
            inputs_.highlight && inputs_.highlight->second == MeetingsRowView::Highlight::people &&
            std::any_of(day.entries.begin(), day.entries.end(),
                        [&](const auto& entry) { return entry.row.id == inputs_.highlight->first; });
        if (peopleShown) {
            raised = holder;
        }
        // The day is moved into its slot, so this comes after the last use of its entries and id.
        slots_.push_back({.day = std::move(day), .holder = holder});
    }
    daysStack_->addStretch(1);
    for (auto& slot : slots_) {
        // A day built before stays built, so its rows keep their hover across the refresh.
        if (!inputs_.scrollsRows || wasBuilt.contains(slot.day.id())) {
            buildDay(slot);
        } else {
            // The fixed height sets the maximum too. buildDaysNearViewport reads the estimate back
            // from there, and buildDay lifts it.
            slot.holder->setFixedHeight(estimatedHeight(slot.day));
        }
    }
    // Called directly, because a refresh that leaves the scroll bar's value and range alone sends
    // no signal.
    buildDaysNearViewport();
    if (raised != nullptr) {
        // Done after the loops, since a holder created later would stack above it.
        raised->raise();
    }
}

// The head comes to 40, so an empty day is guessed at 40 + 16 = 56 and a day with three meetings
// at 40 + 3 * 55 = 205. One divider too many is counted per day, which does not matter for a
// guess.
int MeetingsListView::estimatedHeight(const MeetingsList::Day& day) {
    if (day.entries.empty()) {
        return kMeetingsDayHeadEstimate + kMeetingsNoneEstimate;
    }
    return kMeetingsDayHeadEstimate + static_cast<int>(day.entries.size()) * kMeetingsRowEstimate;
}

void MeetingsListView::buildDaysNearViewport() {
    if (scroll_ == nullptr) {
        return;
    }
    // Scrolled to 1000 in a viewport 900 high, this builds the days touching 100 to 2800: one
    // viewport above and one below. A viewport lower than 640 uses 640 instead, so at the top the
    // range ends at 1280.
    const int reach = std::max(scroll_->viewport()->height(), kMeetingsDaysReach);
    const int top = scroll_->verticalScrollBar()->value() - reach;
    const int bottom = scroll_->verticalScrollBar()->value() + 2 * reach;
    // Laid out or not, the days stand one under the other from the stack's top padding.
    int y = daysStack_->contentsMargins().top();
    for (auto& slot : slots_) {
        // A built day reports its real height through its size hint, and a day not built holds its
        // estimate as its maximum height.
        const int height = slot.built ? slot.holder->sizeHint().height() : slot.holder->maximumHeight();
        if (!slot.built && y + height >= top && y <= bottom) {
            buildDay(slot);
        }
        // For a day built just now this still adds the estimate; the next pass uses the real
        // height.
        y += height;
        // The days run downwards, so none after this one can be in reach.
        if (y > bottom) {
            break;
        }
    }
}

void MeetingsListView::buildDay(DaySlot& slot) {
    const auto& day = slot.day;
    auto* section = new QWidget(slot.holder);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(28, 16, 28, 0);
    stack->setSpacing(6);
    stack->addWidget(new SettingsGroupHeader(
        QString::fromStdString(day.title),
        day.dateText ? std::optional<QString>(QString::fromStdString(*day.dateText)) : std::nullopt,
        section));
    if (day.entries.empty()) {
        auto* none = new PaletteLabel(meetingsListText(MeetingsList::noMeetings), KitFonts::font(12),
                                      SettingsInk::adaptive(&SettingsInk::contentFaint), false, section);
        none->setContentsMargins(4, 0, 0, 0);
        stack->addWidget(none);
    } else {
        auto* group = new SettingsGroup(section);
        for (std::size_t index = 0; index < day.entries.size(); ++index) {
            // Dividers go between rows only, so n meetings get n - 1 of them.
            if (index > 0) {
                group->addRow(new SettingsDivider(group));
            }
            group->addRow(rowFor(day.entries[index]));
        }
        stack->addWidget(group);
    }
    // Lifts the fixed estimate, or the holder would squeeze or stretch its section to the guessed
    // height.
    slot.holder->setMinimumHeight(0);
    slot.holder->setMaximumHeight(QWIDGETSIZE_MAX);
    slot.holder->layout()->addWidget(section);
    // A child added to a parent already on screen stays hidden until it is shown. If the holder is
    // not visible yet, showing it later brings the section along.
    if (slot.holder->isVisible()) {
        section->show();
    }
    slot.built = true;
}

MeetingsRowView* MeetingsListView::rowFor(const MeetingsList::Entry& entry) {
    const auto& id = entry.row.id;
    const bool playing = inputs_.playingId == id;
    const bool retrying = inputs_.retryingIds.contains(id);
    std::optional<MeetingsRowView::Highlight> forced;
    if (inputs_.highlight && inputs_.highlight->first == id) {
        forced = inputs_.highlight->second;
    }
    // A known meeting keeps its widget and only takes the new entry. Making a second one would
    // leave rows_ pointing at just one of them.
    if (const auto found = rows_.find(id); found != rows_.end()) {
        found->second->setEntry(entry, playing, retrying, forced);
        return found->second;
    }
    MeetingsRowView::Actions actions;
    // The id is copied into each action, as the entry may be replaced by a refresh before the
    // click. The callbacks are looked up through `this` when the action runs.
    actions.onOpen = [this, id] { callbacks_.onOpen(id); };
    actions.onRetry = [this, id] { callbacks_.onRetryUpload(id); };
    actions.onMenu = [this, id](MeetingsList::MenuItem::Kind kind) { dispatch(id, kind); };
    // Made without a parent; adding it to the day's group gives it one, and that keeps it through
    // the sweep in rebuildContent.
    auto* row = new MeetingsRowView(entry, playing, retrying, inputs_.markImage, forced, std::move(actions));
    rows_.emplace(id, row);
    return row;
}

void MeetingsListView::dispatch(const RowId& id, MeetingsList::MenuItem::Kind kind) {
    using Kind = MeetingsList::MenuItem::Kind;
    switch (kind) {
        case Kind::openInOrvik:
            callbacks_.onOpen(id);
            break;
        case Kind::hideFromOrvik:
            callbacks_.onHide(id);
            break;
        case Kind::play:
            callbacks_.onPlay(id);
            break;
        case Kind::stop:
            callbacks_.onStop(id);
            break;
        case Kind::exportAudio:
            callbacks_.onExport(id);
            break;
        case Kind::deleteTranscript:
            callbacks_.onRequestTranscriptDelete(id);
            break;
        case Kind::deleteRecording:
            // The request takes a list of ids, so a single meeting goes in as a list of one.
            callbacks_.onRequestDelete({id});
            break;
        // Lines of the menu that carry no action. Naming them instead of using a default lets the
        // compiler warn about a new kind without a case.
        case Kind::divider:
        case Kind::size:
            break;
    }
}

QWidget* MeetingsListView::makeEmptyState() {
    auto* empty = new QWidget;
    auto* stack = new QVBoxLayout(empty);
    // No room is asked for below the text: the stretch gives it, and a crowded page (the calendars
    // above it in Settings) takes it first.
    stack->setContentsMargins(26, 46, 26, 0);
    stack->setSpacing(6);
    auto* title = new PaletteLabel(meetingsListText(LibraryCopy::emptyTitle),
                                   KitFonts::font(13.04, KitFonts::Weight::semibold),
                                   SettingsInk::adaptive(&SettingsInk::content), false, empty);
    title->setAlignment(Qt::AlignHCenter);
    auto* detail = new PaletteLabel(meetingsListText(LibraryCopy::emptyDetail), KitFonts::font(11.76),
                                    SettingsInk::adaptive(&SettingsInk::contentFaint), true, empty);
    detail->setAlignment(Qt::AlignHCenter);
    stack->addWidget(title);
    stack->addWidget(detail);
    stack->addStretch(1);
    return empty;
}

// Empty unless the days are on show, since the slots are cleared with their page.
std::vector<std::string> MeetingsListView::dayIds() const {
    std::vector<std::string> ids;
    for (const auto& slot : slots_) {
        ids.push_back(slot.day.id());
    }
    return ids;
}

// The part of dayIds that has its widgets, in the same order. On a page that does not scroll, the
// two are equal.
std::vector<std::string> MeetingsListView::builtDayIds() const {
    std::vector<std::string> ids;
    for (const auto& slot : slots_) {
        if (slot.built) {
            ids.push_back(slot.day.id());
        }
    }
    return ids;
}

MeetingsRowView* MeetingsListView::row(const RowId& id) const {
    const auto found = rows_.find(id);
    // Null also for a listed meeting whose day is not built yet. A returned row may be deleted by
    // the next rebuild, so callers should not hold on to it.
    return found == rows_.end() ? nullptr : found->second;
}

void MeetingsListView::paintEvent(QPaintEvent*) {
    // With a glass backdrop behind the view, an opaque fill would cover it, so nothing is painted.
    if (AppearanceService::glassBackdropIsBehind(this)) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), SettingsInk::of(this).bgBase());
}

}  // namespace ruzovired
