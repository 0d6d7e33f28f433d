/*
 * Builds and updates one checklist row: a tick at the left, the line above its byline in the
 * middle, links at the right. The constructor creates the lasting widgets once; setRow then pushes
 * a value into them and passes the actions to setLinks, which keeps or replaces the link buttons.
 * The row last set stays in row_, and a click on the tick reports the ref found there, so a row
 * updated in place reports its current item.
 */
#include "halo/cards/checklist/HaloChecklistItemRow.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "halo/cards/checklist/HaloChecklistActionButton.h"
#include "halo/cards/checklist/HaloChecklistTick.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr int kItemTickBoxWidth = 18;

// The strong font is copied after the strike-out is set, so a prefix such as "Deal risk." is
// struck through together with the text of a done row.
HaloParagraph::Style checklistLineStyle(bool done) {
    QFont font = HaloChrome::item();
    font.setStrikeOut(done);
    QFont strong = font;
    strong.setWeight(QFont::DemiBold);
    const AdaptiveColor& colour = done ? LibraryPalette::contentFaint() : LibraryPalette::content();
    return {font, colour, strong, colour, 0};
}

HaloParagraph::Style checklistBylineStyle() {
    return {HaloChrome::itemByline(), LibraryPalette::contentFaint(), HaloChrome::itemByline(),
            LibraryPalette::contentFaint(), 0};
}

}  // namespace

HaloChecklistItemRow::HaloChecklistItemRow(bool ruled, std::function<void(const Whisper::Ref&)> onTick,
                                           QWidget* parent)
    : QWidget(parent),
      ruled_(ruled),
      onTick_(std::move(onTick)),
      tick_(new HaloChecklistTick),
      line_(new HaloParagraph(checklistLineStyle(false))),
      byline_(new HaloParagraph(checklistBylineStyle())),
      linkRow_(new QHBoxLayout) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(10);

    // The tick at the leading edge of an 18 wide box, 1 below the row's top.
    auto* tickBox = new QWidget;
    tickBox->setFixedWidth(kItemTickBoxWidth);
    auto* tickColumn = new QVBoxLayout(tickBox);
    tickColumn->setContentsMargins(0, 1, 0, 0);
    tickColumn->addWidget(tick_, 0, Qt::AlignLeft | Qt::AlignTop);
    tickColumn->addStretch(1);
    row->addWidget(tickBox, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(line_);
    texts->addWidget(byline_);
    // Stretch 1 gives the texts the width that the tick box and the links leave over.
    row->addLayout(texts, 1);

    linkRow_->setContentsMargins(0, 0, 0, 0);
    linkRow_->setSpacing(6);
    row->addLayout(linkRow_);
    row->setAlignment(linkRow_, Qt::AlignTop);

    connect(tick_, &QAbstractButton::clicked, this, [this] {
        // Both are copied before the call, because the callback may lead to setOnTick or setRow
        // and overwrite the members while it still runs.
        const auto onTick = onTick_;
        const auto ref = row_.ref;
        if (onTick) {
            onTick(ref);
        }
    });
}

void HaloChecklistItemRow::setRow(HaloChecklistContent::Row row) {
    // The parameter is moved from here, so everything below reads row_.
    row_ = std::move(row);
    tick_->setDone(row_.isDone);
    tick_->setEnabled(row_.tickEnabled);
    tick_->setAccessibleName(QString::fromStdString(row_.tickLabel));
    line_->setStyle(checklistLineStyle(row_.isDone));
    // The space between prefix and text belongs to the plain run: "Deal risk." is strong, " Budget
    // is open" is not.
    EmphasisedText runs;
    if (row_.linePrefix) {
        runs.push_back({*row_.linePrefix, true});
        runs.push_back({" " + row_.lineText, false});
    } else {
        runs.push_back({row_.lineText, false});
    }
    line_->setRuns(std::move(runs));
    byline_->setPlainText(row_.byline);
    setLinks(row_.actions, row_.actionsEnabled);
}

void HaloChecklistItemRow::setLinks(const std::vector<HaloChecklistContent::RowAction>& actions,
                                    bool enabled) {
    // Callbacks cannot be compared, so title and primary flag decide whether the buttons can stay.
    // The size test comes first, as std::equal would otherwise read past the end of links_.
    const bool same =
        actions.size() == links_.size() &&
        std::equal(actions.begin(), actions.end(), links_.begin(), [](const auto& action, auto* link) {
            return action.title == link->action().title && action.isPrimary == link->action().isPrimary;
        });
    if (!same) {
        for (auto* link : links_) {
            // Never deleted inside its own click.
            linkRow_->removeWidget(link);
            // Deletion waits for the event loop; hiding takes the old link off the screen at once.
            link->hide();
            link->deleteLater();
        }
        links_.clear();
        for (const auto& action : actions) {
            auto* link = new HaloChecklistActionButton(action);
            linkRow_->addWidget(link, 0, Qt::AlignVCenter);
            links_.push_back(link);
        }
    }
    // Kept links need this as much as new ones: their titles match, but the callbacks may be new.
    // Both branches above leave links_ as long as actions, so the index is valid for both.
    for (std::size_t i = 0; i < links_.size(); ++i) {
        links_[i]->setAction(actions[i]);
        links_[i]->setEnabled(enabled);
    }
}

void HaloChecklistItemRow::paintEvent(QPaintEvent*) {
    if (!ruled_) {
        return;
    }
    QPainter painter(this);
    // One pixel high at the very top, within the 8 px margin, so it does not touch the texts.
    painter.fillRect(QRectF(0, 0, width(), 1), LibraryPalette::content().withOpacity(0.1).resolved(this));
}

}  // namespace ruzovired
