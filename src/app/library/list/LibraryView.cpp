/*
 * Builds the recordings list once and then updates it in place whenever the host hands over new
 * inputs. present stores the inputs, has LibraryViewLook turn them into plain display values, and
 * pushes those into the bands, the rows, the veil and the sheet overlay. Clicks travel the other
 * way, out through callbacks_, and a click changes nothing here until the host answers with
 * another present. Content, veil and overlay are siblings stacked in that order over the same
 * rectangle with no layout around them, so resizeEvent places them and sizeHint works out the
 * view's size by hand.
 */
#include "library/list/LibraryView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryButton.h"
#include "library/LibraryConfirmation.h"
#include "library/LibraryCopy.h"
#include "library/LibraryPalette.h"
#include "library/list/LibraryListVeil.h"
#include "library/rows/LibraryRowView.h"
#include "library/sheets/LibrarySheetOverlay.h"

namespace ruzovired {

namespace {

constexpr int kListIdealRowsHeight = 420;

QString listText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A band of the list: a fill and a 1-point rule along one edge.
class LibraryListBand final : public QWidget {
  public:
    LibraryListBand(std::optional<AdaptiveColor> fill, bool ruleOnTop, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), ruleOnTop_(ruleOnTop) {}

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        // The fill is optional: the footer passes none, so the view's own background shows behind
        // its rule.
        if (fill_) {
            painter.fillRect(rect(), fill_->resolved(this));
        }
        // Drawn after the fill, which would otherwise cover it. In a band 40 high the rule sits at
        // y 0 on top, or at y 39, the last line inside, at the bottom.
        painter.fillRect(QRect(0, ruleOnTop_ ? 0 : height() - 1, width(), 1),
                         LibraryPalette::border().resolved(this));
    }

  private:
    std::optional<AdaptiveColor> fill_;
    bool ruleOnTop_;
};

// The scrolling rows: 420 points high by choice, free to grow.
class LibraryRowsScroll final : public QScrollArea {
  public:
    using QScrollArea::QScrollArea;
    // Only the height is replaced. The hint counts while the rows scroll; otherwise
    // presentScrolling fixes the height and overrides it.
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), kListIdealRowsHeight}; }
};

// The two packs are deduced apart: Args from the callback's signature, Given from the call. With a
// single pack, passing a Uuid lvalue to a callback that takes const Uuid& would fail to deduce.
template <typename... Args, typename... Given>
void listCall(const std::function<void(Args...)>& callback, Given&&... args) {
    if (callback) {
        callback(std::forward<Given>(args)...);
    }
}

}  // namespace

LibraryView::LibraryView(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The order of these calls is the order on screen, top to bottom. The stretch before the
    // footer takes the spare height when the rows are hidden, which keeps the footer at the bottom
    // edge.
    buildEmptyState(column);
    buildBanner(column);
    buildBulkBar(column);
    buildRows(column);
    column->addStretch(1);
    buildFooter(column);
    auto* veil = new LibraryListVeil(this);
    // The header holds the veil as a plain QWidget. This is the one place veil_ is assigned, and
    // the casts in present and contentOpacity rely on it being a LibraryListVeil.
    veil->setListOpacity(1.0);
    veil_ = veil;
    // The overlay's callbacks go through listCall like the rest, so the host may leave any of them
    // unset.
    overlay_ = new LibrarySheetOverlay(
        {.onConfirmDelete =
             [this](const std::vector<Uuid>& ids) { listCall(callbacks_.onConfirmDelete, ids); },
         .onConfirmTranscriptDelete =
             [this](const Uuid& id) { listCall(callbacks_.onConfirmTranscriptDelete, id); },
         .onRequestCutoff = [this](LibraryCutoff cutoff) { listCall(callbacks_.onRequestCutoff, cutoff); },
         .onConfirmCutoff = [this] { listCall(callbacks_.onConfirmCutoff); },
         .onSelect = [this](LibraryMode mode) { listCall(callbacks_.onSelect, std::move(mode)); }},
        this);
    // Puts every part into a state that matches the default inputs before the host's first call.
    // The parameter is taken by value, so passing the member itself hands over a copy.
    present(inputs_);
}

void LibraryView::buildEmptyState(QVBoxLayout* column) {
    namespace P = LibraryPalette;
    emptyState_ = new QWidget(content_);
    auto* lines = new QVBoxLayout(emptyState_);
    lines->setContentsMargins(26, 46, 26, 46);
    lines->setSpacing(6);
    auto* title =
        new PaletteLabel(listText(LibraryCopy::emptyTitle), KitFonts::font(13, KitFonts::Weight::semibold),
                         P::content(), false, emptyState_);
    auto* detail = new PaletteLabel(listText(LibraryCopy::emptyDetail), KitFonts::font(13), P::contentFaint(),
                                    true, emptyState_);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lines->addWidget(title);
    lines->addWidget(detail);
    // Only as tall as its lines: the room left goes to the space that pushes the footer down.
    emptyState_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(emptyState_);
}

void LibraryView::buildBanner(QVBoxLayout* column) {
    namespace P = LibraryPalette;
    banner_ = new LibraryListBand(P::warnQuiet(), false, content_);
    auto* line = new QHBoxLayout(banner_);
    line->setContentsMargins(15, 11, 15, 11);
    line->setSpacing(11);
    bannerText_ = new PaletteLabel(QString(), KitFonts::font(13), P::contentMuted(), true, banner_);
    // The text takes the width the button leaves and wraps inside it; the button keeps its natural
    // size.
    bannerText_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bannerButton_ = new LibraryButton(listText(LibraryCopy::cutoffMenuButton),
                                      LibraryButtonStyle{LibraryButtonStyle::Kind::normal}, banner_);
    // The banner always asks for the 90-day cutoff. It is a request only: confirming comes back
    // separately, through the overlay's onConfirmCutoff.
    connect(bannerButton_, &QAbstractButton::clicked, this,
            [this] { listCall(callbacks_.onRequestCutoff, LibraryCutoff::days90); });
    line->addWidget(bannerText_, 1, Qt::AlignTop);
    line->addWidget(bannerButton_, 0, Qt::AlignTop);
    column->addWidget(banner_);
}

void LibraryView::buildBulkBar(QVBoxLayout* column) {
    namespace P = LibraryPalette;
    bulkBar_ = new LibraryListBand(P::surface(), false, content_);
    auto* line = new QHBoxLayout(bulkBar_);
    line->setContentsMargins(15, 9, 15, 9);
    line->setSpacing(9);
    bulkSummary_ = new PaletteLabel(QString(), KitFonts::font(13), P::contentMuted(), false, bulkBar_);
    bulkCancel_ = new LibraryButton(listText(LibraryConfirmation::cancelButton),
                                    LibraryButtonStyle{LibraryButtonStyle::Kind::ghost}, bulkBar_);
    bulkDelete_ =
        new LibraryButton(QString(), LibraryButtonStyle{LibraryButtonStyle::Kind::danger}, bulkBar_);
    // Cancel hides nothing itself. It offers the host a default mode, and the bar stays until a
    // later present leaves it out.
    connect(bulkCancel_, &QAbstractButton::clicked, this,
            [this] { listCall(callbacks_.onSelect, LibraryMode{}); });
    connect(bulkDelete_, &QAbstractButton::clicked, this, [this] {
        // Looked up at click time, so the ids are those of the latest present, not of the moment
        // the bar was built. With no bar there is nothing to ask for.
        if (look_.bulkBar) {
            requestDelete(look_.bulkBar->ids);
        }
    });
    line->addWidget(bulkSummary_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(bulkCancel_, 0, Qt::AlignVCenter);
    line->addWidget(bulkDelete_, 0, Qt::AlignVCenter);
    column->addWidget(bulkBar_);
}

void LibraryView::buildRows(QVBoxLayout* column) {
    scroll_ = new LibraryRowsScroll(content_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    rowStack_ = new QWidget;
    rowColumn_ = new QVBoxLayout(rowStack_);
    rowColumn_->setContentsMargins(0, 0, 0, 0);
    rowColumn_->setSpacing(0);
    // Keeps a few rows at the top of a taller viewport instead of spreading them out. It must stay
    // the last item, so presentRows inserts by index from the front rather than appending.
    rowColumn_->addStretch(1);
    // setWidget switches the content's background fill on, so the fill can only be cleared after
    // this call.
    scroll_->setWidget(rowStack_);
    // The scroll area paints its content's background; the list's own shows through instead.
    rowStack_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
}

void LibraryView::buildFooter(QVBoxLayout* column) {
    namespace P = LibraryPalette;
    footer_ = new LibraryListBand(std::nullopt, true, content_);
    auto* line = new QHBoxLayout(footer_);
    line->setContentsMargins(18, 9, 18, 9);
    line->setSpacing(9);
    footerSummary_ = new PaletteLabel(QString(), KitFonts::font(13), P::contentMuted(), false, footer_);
    footerOldest_ = new PaletteLabel(QString(), KitFonts::font(13), P::contentMuted(), false, footer_);
    line->addWidget(footerSummary_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(footerOldest_, 0, Qt::AlignVCenter);
    column->addWidget(footer_);
}

void LibraryView::present(LibraryViewLook::Inputs inputs) {
    // look_ is always computed from the stored inputs, so the two stay in step for the click
    // handlers and the accessors that read them later.
    inputs_ = std::move(inputs);
    look_ = LibraryViewLook::of(inputs_);
    emptyState_->setVisible(look_.showsEmptyState);
    banner_->setVisible(look_.showsBanner);
    bannerText_->setText(listText(look_.bannerText));
    bulkBar_->setVisible(look_.bulkBar.has_value());
    // A hidden bar keeps its old texts; they are replaced before it is seen again, because this
    // block runs whenever the look has a bar.
    if (look_.bulkBar) {
        bulkSummary_->setText(listText(look_.bulkBar->summary));
        bulkDelete_->setText(listText(look_.bulkBar->deleteTitle));
        bulkDelete_->setEnabled(look_.bulkBar->deleteEnabled);
    }
    footer_->setVisible(look_.footerSummary.has_value());
    footerSummary_->setText(listText(look_.footerSummary.value_or(std::string())));
    // The date has its own visibility: the footer can show its summary while no row has a date.
    footerOldest_->setVisible(look_.footerOldest.has_value());
    footerOldest_->setText(listText(look_.footerOldest.value_or(std::string())));
    static_cast<LibraryListVeil*>(veil_)->setListOpacity(look_.contentOpacity);
    // setFixedWidth sets both the minimum and the maximum, so going back to a filling width has to
    // release both.
    if (inputs_.fillsWidth) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setFixedWidth(LibraryViewLook::kFixedWidth);
    }
    // Rows come before scrolling, because a list that does not scroll takes its fixed height from
    // the rows just laid out.
    presentRows();
    presentScrolling();
    overlay_->present(inputs_.snapshot, inputs_.mode);
    // The order matters: the veil goes above the content, then the overlay above the veil, so that
    // the confirmation card is not dimmed along with the list.
    veil_->raise();
    overlay_->raise();
    // No layout manages this view's own children, so the parent has to be told that sizeHint may
    // have changed.
    updateGeometry();
    update();
}

// Matches rows to widgets by id. Views move from rows_ to kept as their ids turn up, so whatever
// is left in rows_ at the end belongs to recordings that are gone. With A and B shown and a
// snapshot of B, C, the view of B is reused at index 0, C gets a new one at index 1, and A is
// removed.
void LibraryView::presentRows() {
    std::map<Uuid, LibraryRowView*> kept;
    int index = 0;
    for (const auto& row : inputs_.snapshot.rows) {
        auto found = rows_.find(row.id);
        LibraryRowView* view = nullptr;
        if (found != rows_.end()) {
            view = found->second;
            rows_.erase(found);
        } else if (!kept.contains(row.id)) {
            view = makeRow(row.id);
        }
        // Reached for an id that already appeared in this snapshot: its view is in kept, not in
        // rows_. The repeat is skipped, so A, B, A shows two rows and index does not advance.
        if (view == nullptr) {
            continue;
        }
        kept.emplace(row.id, view);
        // Taken out first so that the layout holds the view once, then put back at its place in
        // the snapshot's order.
        rowColumn_->removeWidget(view);
        rowColumn_->insertWidget(index++, view);
        view->present(LibraryViewLook::rowInputs(row, inputs_));
        view->show();
    }
    for (auto& [id, view] : rows_) {
        // removeWidget only ends the layout's hold; the view would stay visible on rowStack_
        // without the hide.
        rowColumn_->removeWidget(view);
        view->hide();
        // Deletion waits for the event loop, since present may be running inside a callback
        // started by this very row.
        view->deleteLater();
    }
    rows_ = std::move(kept);
    scroll_->setVisible(!look_.showsEmptyState);
}

void LibraryView::presentScrolling() {
    const bool scrolls = inputs_.scrollsRows;
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (scrolls) {
        // Undoes the fixed height an earlier present without scrolling may have left; otherwise
        // the list would stay locked at it.
        scroll_->setMinimumHeight(0);
        scroll_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Laid out at full height: the scroll area is exactly as tall as its rows at this width.
        const int width = this->width();
        // Rows with wrapping text get taller as the width shrinks, so the height is asked for at
        // the current width. Without such rows or a usable width, the plain size hint serves.
        scroll_->setFixedHeight(rowColumn_->hasHeightForWidth() && width > 0
                                    ? rowColumn_->heightForWidth(width)
                                    : rowStack_->sizeHint().height());
    }
}

LibraryRowView* LibraryView::makeRow(const Uuid& id) {
    // Each handler keeps its own copy of the id, so a view stays tied to one recording for life.
    // That is why presentRows may reuse a view only for the same id.
    auto* view = new LibraryRowView(
        {.onPlay = [this, id] { listCall(callbacks_.onPlay, id); },
         .onStop = [this, id] { listCall(callbacks_.onStop, id); },
         .onDelete = [this, id] { requestDelete({id}); },
         .onDeleteTranscript = [this, id] { listCall(callbacks_.onRequestTranscriptDelete, id); },
         .onToggle = [this, id] { toggle(id); },
         .onRetryUpload = [this, id] { listCall(callbacks_.onRetryUpload, id); },
         .onExport = [this, id] { listCall(callbacks_.onExport, id); }},
        rowStack_);
    return view;
}

void LibraryView::requestDelete(const std::vector<Uuid>& ids) {
    listCall(callbacks_.onRequestDelete, ids);
}

void LibraryView::toggle(const Uuid& id) {
    // Outside selection toggled gives nothing and the click is dropped. Otherwise the new mode is
    // only offered to the host; inputs_.mode stays as it was.
    if (auto next = LibraryViewLook::toggled(inputs_.mode, id)) {
        listCall(callbacks_.onSelect, std::move(*next));
    }
}

std::vector<LibraryRowView*> LibraryView::rowViews() const {
    std::vector<LibraryRowView*> ordered;
    for (int index = 0; index < rowColumn_->count(); ++index) {
        // The layout also holds the trailing stretch, whose widget is null; the cast turns that
        // into null and it is skipped. Walking the layout gives screen order, where rows_ would
        // give id order.
        if (auto* view = qobject_cast<LibraryRowView*>(rowColumn_->itemAt(index)->widget())) {
            ordered.push_back(view);
        }
    }
    return ordered;
}

LibraryRowView* LibraryView::rowView(const Uuid& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

double LibraryView::contentOpacity() const {
    return static_cast<const LibraryListVeil*>(veil_)->listOpacity();
}

QSize LibraryView::sizeHint() const {
    const QSize content = content_->sizeHint();
    const QSize sheet = overlay_->sizeHint();
    // A filling view needs room for the wider of the two: content 500 and sheet 420 give 500. A
    // fixed one reports 600 whatever they ask for. The height is the larger of both either way, so
    // a tall card over a short list still fits.
    const int width =
        inputs_.fillsWidth ? std::max(content.width(), sheet.width()) : LibraryViewLook::kFixedWidth;
    return {width, std::max(content.height(), sheet.height())};
}

void LibraryView::resizeEvent(QResizeEvent* /*event*/) {
    // A new width can change how rows wrap, so the fixed height is worked out again before the
    // content is laid out. A scrolling list has no such height to refresh.
    if (!inputs_.scrollsRows) {
        presentScrolling();
    }
    content_->setGeometry(rect());
    veil_->setGeometry(rect());
    overlay_->setGeometry(rect());
}

void LibraryView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::bgBase().resolved(this));
}

}  // namespace ruzovired
