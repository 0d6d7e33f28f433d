/*
 * Builds the card's widgets once, then only refills, shows and hides them. The constructor lays
 * out header, group, error line and footer. Each change signal from the model and each click on
 * the fold toggle runs refresh, which computes a new content value, picks one of the group's four
 * bodies and lets arrangeList rebuild the row order. Clicks in the rows and on the other model
 * buttons go the opposite way: they call the model, and the card follows when the model signals a
 * change.
 */
#include "settings/calendars/VisibleCalendarsCard.h"

#include <array>
#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryPalette.h"
#include "settings/calendars/VisibleCalendarRow.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsDivider.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsGroupHeader.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsRow.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

// The size is passed along because a string_view need not end in a null character.
QString calendarsCardText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A calendar row still loading: a dot, a bar of the row's width and a switch, in the placeholder
// fill; no text and no motion.
class CalendarPlaceholderRow final : public QWidget {
  public:
    CalendarPlaceholderRow(int index, QWidget* parent) : QWidget(parent), index_(index) {
        setFixedHeight(42);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    // Everything is centred on the fixed height: with 42, the middle is 21, so the dot spans 16 to
    // 26 and the switch 12 to 30. The bar width cycles with the index, which must not be negative.
    // The colour is resolved on each paint, so a repaint picks up the current scheme.
    void paintEvent(QPaintEvent*) override {
        static constexpr std::array<double, 3> kBarWidths{150, 110, 170};
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LibraryPalette::placeholder().resolved(SettingsInk::of(this).scheme));
        const double middle = height() / 2.0;
        painter.drawEllipse(QRectF(14, middle - 5, 10, 10));
        painter.drawRoundedRect(
            QRectF(34, middle - 4.5, kBarWidths.at(static_cast<std::size_t>(index_ % 3)), 9), 3, 3);
        painter.drawRoundedRect(QRectF(width() - 14 - 32, middle - 9, 32, 18), 9, 9);
    }

  private:
    int index_;
};

// The fold toggle: a plain, muted, medium-weight title.
class CalendarFoldToggle final : public QAbstractButton {
  public:
    explicit CalendarFoldToggle(QWidget* parent) : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The added 28 and 18 are twice the 14 and 9 insets used in paintEvent, so change them
    // together. Rounding up keeps the last glyph from being cut: an advance of 70.3 gives 71 + 28
    // = 99.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 28,
                static_cast<int>(std::ceil(metrics.height())) + 18};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(SettingsInk::of(this).contentMuted());
        painter.drawText(QRectF(rect()).adjusted(14, 9, -14, -9), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

  private:
    // Hides QWidget::font(), so measuring and painting share this one font and a font set on the
    // widget has no effect here.
    static QFont font() { return KitFonts::font(11.76, KitFonts::Weight::medium); }
};

// Only exactly one is singular, so zero reads "0 meetings".
std::string meetingsNoun(std::int64_t count) {
    return count == 1 ? "meeting" : "meetings";
}

}  // namespace

// A known total wins, even when it is zero; otherwise the upcoming count is used, and a missing
// one counts as zero. For a calendar named Work, a total of 12 gives "12 meetings from Work, past
// and upcoming.", while no total and one upcoming gives "1 upcoming meeting from Work."
std::string VisibleCalendarsCard::confirmTeam(const CalendarVisibilityImpact& impact,
                                              const std::string& name) {
    if (!impact.meetings) {
        const auto count = impact.upcoming.value_or(0);
        return "Teammates will see " + std::to_string(count) + " upcoming " + meetingsNoun(count) + " from " +
               name + ".";
    }
    const auto count = *impact.meetings;
    return "Teammates will see " + std::to_string(count) + " " + meetingsNoun(count) + " from " + name +
           ", past and upcoming.";
}

Url VisibleCalendarsCard::integrationsURL(const Url& base) {
    return joinURL(base, integrationsPath);
}

VisibleCalendarsCard::VisibleCalendarsCard(VisibleCalendarsModel& model, std::function<void()> onOpenOrvik,
                                           bool initiallyExpanded, QWidget* parent)
    : QWidget(parent),
      model_(&model),
      onOpenOrvik_(std::move(onOpenOrvik)),
      initiallyExpanded_(initiallyExpanded) {
    setObjectName("orvik-visible-calendars-card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    buildHeader(*column);

    // The group has to exist before buildBodies, which parents the bodies to it and adds them as
    // its rows.
    group_ = new SettingsGroup(this);
    buildBodies();
    column->addWidget(group_);

    error_ = new PaletteLabel({}, KitFonts::font(11.76), LibraryPalette::statusRisk(), true, this);
    error_->setContentsMargins(4, 0, 0, 0);
    column->addWidget(error_);

    footer_ = new QWidget(this);
    auto* footer = new QVBoxLayout(footer_);
    footer->setContentsMargins(4, 0, 0, 0);
    footer->setSpacing(2);
    footer->addWidget(new PaletteLabel(calendarsCardText(footerTitle),
                                       KitFonts::font(11.76, KitFonts::Weight::medium),
                                       SettingsInk::adaptive(&SettingsInk::contentMuted), false, footer_));
    footer->addWidget(new PaletteLabel(calendarsCardText(footerDetail), KitFonts::font(11.76),
                                       SettingsInk::adaptive(&SettingsInk::contentFaint), true, footer_));
    column->addWidget(footer_);

    // The first refresh comes last because it uses every child widget without a null check. It
    // also shows the model's present state without waiting for a signal.
    connect(&model, &VisibleCalendarsModel::changed, this, &VisibleCalendarsCard::refresh);
    refresh();
}

void VisibleCalendarsCard::buildHeader(QVBoxLayout& column) {
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new SettingsGroupHeader(calendarsCardText(title), std::nullopt, this));
    auto* about = new PaletteLabel(calendarsCardText(description), KitFonts::font(11.76),
                                   SettingsInk::adaptive(&SettingsInk::contentFaint), true, this);
    about->setContentsMargins(4, 0, 0, 0);
    texts->addWidget(about);
    header->addLayout(texts, 1);
    header->addSpacing(12);
    reset_ = new SettingsButton(calendarsCardText(resetTitle), false, this);
    // The model is held through a QPointer, which turns null when the model is destroyed, so a
    // late click does nothing.
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        if (model_) {
            model_->reset();
        }
    });
    header->addWidget(reset_, 0, Qt::AlignTop);
    column.addLayout(header);
}

void VisibleCalendarsCard::buildBodies() {
    placeholder_ = new QWidget(group_);
    auto* placeholders = new QVBoxLayout(placeholder_);
    placeholders->setContentsMargins(0, 0, 0, 0);
    placeholders->setSpacing(0);
    // Dividers go only between rows: three rows get two.
    for (int index = 0; index < 3; ++index) {
        if (index > 0) {
            placeholders->addWidget(new SettingsDivider(placeholder_));
        }
        placeholders->addWidget(new CalendarPlaceholderRow(index, placeholder_));
    }
    group_->addRow(placeholder_);

    auto* openOrvik = new SettingsButton(calendarsCardText(openOrvikTitle));
    openOrvik_ = openOrvik;
    // The check comes first because calling an empty std::function throws std::bad_function_call.
    connect(openOrvik, &QAbstractButton::clicked, this, [this] {
        if (hookInstalledOrLogged(onOpenOrvik_, "the calendars card's Open Orvik")) {
            onOpenOrvik_();
        }
    });
    notConnected_ = new SettingsRow(calendarsCardText(notConnectedLabel),
                                    calendarsCardText(notConnectedDetail), false, openOrvik);
    group_->addRow(notConnected_);

    auto* tryAgain = new SettingsButton(calendarsCardText(tryAgainTitle));
    tryAgain_ = tryAgain;
    connect(tryAgain, &QAbstractButton::clicked, this, [this] {
        if (model_) {
            model_->load();
        }
    });
    failed_ = new SettingsRow(calendarsCardText(failedLabel), std::nullopt, false, tryAgain);
    group_->addRow(failed_);

    list_ = new QWidget(group_);
    listRows_ = new QVBoxLayout(list_);
    listRows_->setContentsMargins(0, 0, 0, 0);
    listRows_->setSpacing(0);
    // Only parented here; arrangeList puts it into the layout when the content has a toggle title.
    toggle_ = new CalendarFoldToggle(list_);
    // The first click replaces the initial setting with an explicit choice: starting folded,
    // expanded() is false, so true is stored. The fold state is not part of the model, so no
    // change signal would follow and refresh is called directly.
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        expanded_ = !expanded();
        refresh();
    });
    group_->addRow(list_);
}

void VisibleCalendarsCard::refresh() {
    if (!model_) {
        return;
    }
    // Stored before anything else, since arrangeList reads the rows and toggle title from this
    // member.
    content_ = VisibleCalendarsCardContent::of(model_->state(), model_->confirming(), expanded());
    using Body = VisibleCalendarsCardContent::Body;
    placeholder_->setVisible(content_.body == Body::placeholder);
    notConnected_->setVisible(content_.body == Body::notConnected);
    failed_->setVisible(content_.body == Body::failed);
    list_->setVisible(content_.body == Body::list);
    reset_->setVisible(content_.showsReset);
    footer_->setVisible(content_.showsFooter);
    // The error line is taken straight from the model, apart from the content value, so it can
    // show beside whichever body is visible.
    const auto& line = model_->errorLine();
    error_->setText(line ? QString::fromStdString(*line) : QString());
    error_->setVisible(line.has_value());
    // Runs for every body. Outside the list state the content has no rows, so existing rows are
    // dropped and built again when the list returns.
    arrangeList();
}

// Returns the row kept for this id or creates and records one. The callbacks capture the id by
// value because they outlive the argument. Cancel and share need no id, as the model holds at most
// one pending confirmation.
VisibleCalendarRow* VisibleCalendarsCard::rowFor(const std::string& id) {
    if (const auto found = rows_.find(id); found != rows_.end()) {
        return found->second;
    }
    VisibleCalendarRow::Actions actions;
    actions.setVisible = [this, id](bool on) {
        if (model_) {
            model_->setVisible(id, on);
        }
    };
    actions.chooseSharing = [this, id](CalendarSharing sharing) {
        if (model_) {
            model_->chooseSharing(id, sharing);
        }
    };
    actions.cancel = [this] {
        if (model_) {
            model_->setConfirming(std::nullopt);
        }
    };
    actions.share = [this] {
        if (model_) {
            model_->confirmTeam();
        }
    };
    auto* row = new VisibleCalendarRow(std::move(actions), list_);
    rows_.emplace(id, row);
    return row;
}

// Rows are kept by id and only re-ordered, so a control keeps its hover and focus across changes;
// a row that left the list goes once the event that removed it has finished.
void VisibleCalendarsCard::arrangeList() {
    // Deleting a layout item leaves its widget alive as a child of the list, ready to be added
    // again below.
    while (QLayoutItem* item = listRows_->takeAt(0)) {
        delete item;
    }
    std::map<std::string, VisibleCalendarRow*> kept;
    std::size_t dividersUsed = 0;
    // Dividers are reused from the front and created only when they run out. Three rows and a
    // toggle use three: two between the rows and one above the toggle.
    const auto addDivider = [&] {
        if (dividersUsed == dividers_.size()) {
            dividers_.push_back(new SettingsDivider(list_));
        }
        SettingsDivider* divider = dividers_[dividersUsed++];
        listRows_->addWidget(divider);
        divider->show();
    };
    for (std::size_t index = 0; index < content_.rows.size(); ++index) {
        const auto& look = content_.rows[index];
        if (index > 0) {
            addDivider();
        }
        VisibleCalendarRow* row = rowFor(look.calendar.id);
        row->present(look);
        listRows_->addWidget(row);
        row->show();
        kept.emplace(look.calendar.id, row);
    }
    if (content_.toggle) {
        addDivider();
        toggle_->setText(QString::fromStdString(*content_.toggle));
        toggle_->setAccessibleName(toggle_->text());
        listRows_->addWidget(toggle_);
        toggle_->show();
    } else {
        toggle_->hide();
    }
    // Spare dividers are out of the layout but still children of the list, so unless hidden they
    // would stay visible at their old place.
    for (std::size_t index = dividersUsed; index < dividers_.size(); ++index) {
        dividers_[index]->hide();
    }
    // Hidden at once because deletion waits for the event loop. A row's own switch may have led to
    // this call, so deleting it directly could destroy an object whose signal is still running.
    for (auto& [id, row] : rows_) {
        if (!kept.contains(id)) {
            row->hide();
            row->deleteLater();
        }
    }
    // Drops the pointers to rows awaiting deletion, so an id that returns gets a new widget.
    rows_ = std::move(kept);
}

// Reads the layout rather than the map, which is sorted by id, so the result follows the order on
// screen. The cast skips dividers and the toggle.
std::vector<VisibleCalendarRow*> VisibleCalendarsCard::shownRows() const {
    std::vector<VisibleCalendarRow*> shown;
    for (int index = 0; index < listRows_->count(); ++index) {
        if (auto* row = qobject_cast<VisibleCalendarRow*>(listRows_->itemAt(index)->widget())) {
            shown.push_back(row);
        }
    }
    return shown;
}

// Counts dividers in the list's layout only, which leaves out hidden spares and those of the
// placeholder.
int VisibleCalendarsCard::shownDividers() const {
    int count = 0;
    for (int index = 0; index < listRows_->count(); ++index) {
        count += qobject_cast<SettingsDivider*>(listRows_->itemAt(index)->widget()) != nullptr ? 1 : 0;
    }
    return count;
}

// Null for an unknown id and also for a calendar folded away, since only rows in the current
// content are kept.
VisibleCalendarRow* VisibleCalendarsCard::row(const std::string& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

}  // namespace ruzovired
