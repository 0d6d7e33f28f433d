#include "library/meetings/MeetingsListView.h"

#include <algorithm>

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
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

}  // namespace

MeetingsListView::MeetingsListView(Inputs inputs, Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      callbacks_(std::move(callbacks)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    MeetingsCalendarFilter::Bindings bindings;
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
    filter_ = new MeetingsCalendarFilter({}, std::move(bindings), inputs_.calendarFilterOpen, filterRow_);
    filterLine->addWidget(filter_);
    veil_ = new LibraryListVeil(this);
    overlay_ = new LibrarySheetOverlay(
        {.onConfirmDelete = [this](const std::vector<RowId>& ids) { callbacks_.onConfirmDelete(ids); },
         .onConfirmTranscriptDelete = [this](const RowId& id) { callbacks_.onConfirmTranscriptDelete(id); },
         .onRequestCutoff = [this](LibraryCutoff cutoff) { callbacks_.onRequestCutoff(cutoff); },
         .onConfirmCutoff = [this] { callbacks_.onConfirmCutoff(); },
         .onSelect = [this](LibraryMode mode) { callbacks_.onSelect(std::move(mode)); }},
        this);
    rebuild();
}

MeetingsListView::~MeetingsListView() = default;

void MeetingsListView::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

std::set<std::string> MeetingsListView::selection() const {
    return chosenCalendars_.value_or(inputs_.initialCalendarFilter);
}

std::vector<LibraryRow> MeetingsListView::shownRows() const {
    const auto options = MeetingsCalendarOption::options(inputs_.snapshot.rows, inputs_.turnedOnCalendars);
    const auto narrowed = MeetingsCalendarOption::narrow(inputs_.snapshot.rows, selection(), options);
    return {narrowed.begin(), narrowed.end()};
}

void MeetingsListView::rebuild() {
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
    offline_ = nullptr;
    delete hideBanner_;
    hideBanner_ = nullptr;
    int slot = 0;
    if (phase_.kind == MeetingsList::Phase::Kind::offline) {
        offline_ =
            new MeetingsOfflineBanner(QString::fromStdString(MeetingsList::offlineText(phase_.asOf)), this);
        layout_->insertWidget(slot++, offline_);
    }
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
    layout_->insertWidget(slot, filterRow_);
    filterRow_->setVisible(phase_.kind != MeetingsList::Phase::Kind::firstSync);
}

void MeetingsListView::rebuildContent() {
    for (auto& [id, row] : rows_) {
        row->setParent(nullptr);
    }
    delete content_widget_;
    content_widget_ = nullptr;
    if (showsHidden_) {
        content_ = Content::hidden;
        content_widget_ = new MeetingsHiddenList(inputs_.hiddenMeetings, inputs_.calendar, inputs_.selfUserId,
                                                 inputs_.roster,
                                                 [this](const std::string& id) { callbacks_.onRestore(id); });
    } else if (inputs_.snapshot.isEmpty()) {
        content_ = Content::empty;
        content_widget_ = makeEmptyState();
    } else if (phase_.kind == MeetingsList::Phase::Kind::firstSync) {
        content_ = Content::skeleton;
        content_widget_ = new MeetingsSyncSkeleton;
    } else {
        content_ = Content::days;
        auto* days = new QWidget;
        auto* stack = new QVBoxLayout(days);
        stack->setContentsMargins(0, 2, 0, 18);
        stack->setSpacing(0);
        rebuildDays(*stack);
        stack->addStretch(1);
        if (inputs_.scrollsRows) {
            auto* scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->viewport()->setAutoFillBackground(false);
            days->setAutoFillBackground(false);
            scroll->setWidget(days);
            content_widget_ = scroll;
        } else {
            content_widget_ = days;
        }
    }
    // Rows no longer listed go with their widgets.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!it->second->parent()) {
            delete it->second;
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    layout_->addWidget(content_widget_, 1);
    filter_->refresh();
}

void MeetingsListView::rebuildDays(QVBoxLayout& days) {
    QWidget* raised = nullptr;
    for (const auto& day : MeetingsList::sections(shownRows(), inputs_.now, inputs_.calendar)) {
        auto* section = new QWidget;
        section->setObjectName(QString::fromStdString(day.id()));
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
                if (index > 0) {
                    group->addRow(new SettingsDivider(group));
                }
                group->addRow(rowFor(day.entries[index]));
            }
            stack->addWidget(group);
        }
        days.addWidget(section);
        // A forced people highlight opens the faces over the next day, so its day is drawn on top.
        const bool peopleShown =
            inputs_.highlight && inputs_.highlight->second == MeetingsRowView::Highlight::people &&
            std::any_of(day.entries.begin(), day.entries.end(),
                        [&](const auto& entry) { return entry.row.id == inputs_.highlight->first; });
        if (peopleShown) {
            raised = section;
        }
    }
    if (raised != nullptr) {
        raised->raise();
    }
}

MeetingsRowView* MeetingsListView::rowFor(const MeetingsList::Entry& entry) {
    const auto& id = entry.row.id;
    const bool playing = inputs_.playingId == id;
    const bool retrying = inputs_.retryingIds.contains(id);
    std::optional<MeetingsRowView::Highlight> forced;
    if (inputs_.highlight && inputs_.highlight->first == id) {
        forced = inputs_.highlight->second;
    }
    if (const auto found = rows_.find(id); found != rows_.end()) {
        found->second->setEntry(entry, playing, retrying, forced);
        return found->second;
    }
    MeetingsRowView::Actions actions;
    actions.onOpen = [this, id] { callbacks_.onOpen(id); };
    actions.onRetry = [this, id] { callbacks_.onRetryUpload(id); };
    actions.onMenu = [this, id](MeetingsList::MenuItem::Kind kind) { dispatch(id, kind); };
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
            callbacks_.onRequestDelete({id});
            break;
        case Kind::divider:
        case Kind::size:
            break;
    }
}

QWidget* MeetingsListView::makeEmptyState() {
    auto* empty = new QWidget;
    auto* stack = new QVBoxLayout(empty);
    stack->setContentsMargins(26, 46, 26, 46);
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

std::vector<std::string> MeetingsListView::dayIds() const {
    std::vector<std::string> ids;
    if (content_ != Content::days || !content_widget_) {
        return ids;
    }
    for (const auto* section : content_widget_->findChildren<QWidget*>()) {
        if (!section->objectName().isEmpty() &&
            section->objectName() != QStringLiteral("qt_scrollarea_viewport") &&
            !section->objectName().startsWith(QStringLiteral("qt_"))) {
            ids.push_back(section->objectName().toStdString());
        }
    }
    return ids;
}

MeetingsRowView* MeetingsListView::row(const RowId& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

void MeetingsListView::paintEvent(QPaintEvent*) {
    if (AppearanceService::glassBackdropIsBehind(this)) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), SettingsInk::of(this).bgBase());
}

}  // namespace ruzovired
