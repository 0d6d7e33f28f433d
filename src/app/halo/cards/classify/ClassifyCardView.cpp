/*
 * Shows a ClassifyCard and feeds the user's edits back into it. Data runs in a circle: a field,
 * type cell or deal row calls a setter on the card, the card emits changed, and refresh derives a
 * new ClassifyCardContent and pushes it into the widgets. Edits therefore do not restyle widgets
 * directly. Save, keep and discard take another path: fire calls the matching entry of the answers
 * last given to setValue. The view observes one card at a time, shares its ownership and swaps the
 * connection when the card changes.
 */
#include "halo/cards/classify/ClassifyCardView.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "halo/cards/classify/ClassifyDealRow.h"
#include "halo/cards/classify/ClassifySunkenField.h"
#include "halo/cards/classify/ClassifyTypeRow.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/cards/shared/HaloWhoLine.h"
#include "halo/chrome/HaloButton.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr int kClassifyFieldSpacing = 10;
constexpr double kClassifyWhoAvatar = 18;

HaloElidedLabel* classifyLabel(const QString& text, double pixels, KitFonts::Weight weight,
                               const AdaptiveColor& colour) {
    auto* label = new HaloElidedLabel(KitFonts::font(pixels, weight), colour);
    label->setText(text);
    return label;
}

HaloParagraph* classifyNote(double pixels, const AdaptiveColor& colour, const std::string& text = {}) {
    const QFont font = KitFonts::font(pixels);
    auto* note = new HaloParagraph({font, colour, font, colour, 0});
    note->setPlainText(text);
    return note;
}

// Passing the owner installs the column as its layout, so widgets added to the column become the
// owner's children.
QVBoxLayout* classifyColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

}  // namespace

// Members are initialised in the order of their declaration, so env_ must be declared before who_,
// which reads its avatars, and dealList_ before dealListLayout_, which is installed on it.
ClassifyCardView::ClassifyCardView(HaloCardEnvironment environment, QWidget* parent)
    : HaloFramedCard(new HaloQuestionFrame(kWidth, std::nullopt), parent),
      env_(std::move(environment)),
      time_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())),
      name_(new ClassifySunkenField(QString())),
      typeRow_(new ClassifyTypeRow([this](AdhocMeetingType type) {
          // Only the card is changed here; the cells follow when its signal reaches refresh. The
          // check matters because setValue accepts a null card.
          if (card_) {
              card_->setSelectedType(type);
          }
      })),
      dealPicker_(new QWidget),
      filter_(new ClassifySunkenField(QString::fromUtf8(ClassifyCardContent::kFilterPlaceholder))),
      dealsUnavailable_(classifyLabel(QString::fromUtf8(ClassifyCardContent::kDealsUnavailable), 11,
                                      KitFonts::Weight::regular, LibraryPalette::statusWarnInk())),
      dealList_(new QWidget),
      dealListLayout_(classifyColumn(dealList_, 2)),
      dealNote_(classifyNote(11, LibraryPalette::contentMuted(), ClassifyCardContent::kNoDeals)),
      actions_(new HaloAnswerRow),
      discardRequest_(new HaloButton(QStringLiteral("Discard recording"), HaloButton::Kind::ghost,
                                     [this] { fire(&HaloAnswers::onDiscardRequest); })),
      discardQuestion_(new QWidget),
      discardAnswers_(new HaloAnswerRow),
      who_(new HaloWhoLine(env_.avatars)) {
    QHBoxLayout* title = frame().header();
    title->addWidget(new HaloDot(LibraryPalette::contentFaint()), 0, Qt::AlignVCenter);
    auto* heading = new HaloElidedLabel(HaloChrome::title(), LibraryPalette::content());
    heading->setText(QString::fromUtf8(ClassifyCardContent::kTitle));
    // The title keeps its width; the time line gives way.
    heading->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    title->addWidget(heading, 0, Qt::AlignVCenter);
    title->addStretch(1);
    title->addWidget(time_, 0, Qt::AlignVCenter);

    QVBoxLayout* body = frame().body();
    body->setSpacing(kClassifyFieldSpacing);
    body->addWidget(classifyLabel(QStringLiteral("Name"), 11.5, KitFonts::Weight::semibold,
                                  LibraryPalette::contentMuted()));
    name_->edit().setAccessibleName(
        QString::fromUtf8(ClassifyCard::nameLabel.data(), ClassifyCard::nameLabel.size()));
    body->addWidget(name_);
    body->addWidget(classifyLabel(QStringLiteral("Type"), 11.5, KitFonts::Weight::semibold,
                                  LibraryPalette::contentMuted()));
    body->addWidget(typeRow_);

    QVBoxLayout* picker = classifyColumn(dealPicker_, 6);
    picker->addWidget(classifyLabel(
        QString::fromUtf8(ClassifyCard::dealFilterLabel.data(), ClassifyCard::dealFilterLabel.size()), 11,
        KitFonts::Weight::regular, LibraryPalette::contentMuted()));
    filter_->edit().setAccessibleName(
        QString::fromUtf8(ClassifyCard::dealFilterLabel.data(), ClassifyCard::dealFilterLabel.size()));
    picker->addWidget(filter_);
    picker->addWidget(dealsUnavailable_);
    picker->addWidget(dealList_);
    picker->addWidget(dealNote_);
    body->addWidget(dealPicker_);

    // Added beside the row's answers, not among them, which is why buttonTitles adds this button
    // separately.
    actions_->addTrailing(discardRequest_);
    body->addWidget(actions_);

    QVBoxLayout* question = classifyColumn(discardQuestion_, 8);
    question->addWidget(classifyLabel(QString::fromUtf8(ClassifyCardContent::kDiscardQuestion), 12,
                                      KitFonts::Weight::semibold, LibraryPalette::content()));
    question->addWidget(
        classifyNote(11, LibraryPalette::contentMuted(), ClassifyCardContent::kDiscardDetail));
    // Set once for the life of the view: the callbacks go through fire, so new answers need no new
    // buttons.
    discardAnswers_->setAnswers(
        {{"Discard", HaloButton::Kind::prominentRisk, [this] { fire(&HaloAnswers::onDiscardConfirm); }},
         {"Keep", HaloButton::Kind::quiet, [this] { fire(&HaloAnswers::onDiscardCancel); }}});
    question->addWidget(discardAnswers_);
    body->addWidget(discardQuestion_);
    body->addWidget(who_);

    // "Save" is also the key by which refresh finds this button; the two texts must stay equal.
    actions_->setAnswers(
        {{"Save", HaloButton::Kind::prominent, [this] { fire(&HaloAnswers::onSave); }},
         {"Keep as ad-hoc", HaloButton::Kind::quiet, [this] { fire(&HaloAnswers::onKeepAsAdhoc); }}});

    // Each edit makes a round trip: the card stores the text and emits changed, and refresh writes
    // that same text back into the field.
    connect(name_, &ClassifySunkenField::textEdited, this, [this](const QString& text) {
        if (card_) {
            card_->setName(text.toStdString());
        }
    });
    connect(name_, &ClassifySunkenField::returnPressed, this, [this] { fire(&HaloAnswers::onSave); });
    connect(filter_, &ClassifySunkenField::textEdited, this, [this](const QString& text) {
        if (card_) {
            card_->setDealFilter(text.toStdString());
        }
    });
    // An empty card stands in until a real one is presented, so that the widgets have a defined
    // state. It comes last because refresh touches nearly everything built above.
    setValue(std::make_shared<ClassifyCard>(ClassifyCard::Fields{}), HaloAnswers{});
}

ClassifyCardView::~ClassifyCardView() {
    // The card is shared and may outlive the view. Cutting the connection here, before the members
    // are destroyed, keeps a late change from calling refresh on a half-destroyed view.
    disconnect(observation_);
}

void ClassifyCardView::setValue(std::shared_ptr<ClassifyCard> card, const HaloAnswers& answers,
                                std::optional<std::string> workspaceName) {
    answers_ = answers;
    workspaceName_ = std::move(workspaceName);
    // The same card keeps its connection, so repeated calls do not stack up several refreshes per
    // change. For another card the old connection goes first, since the previous card may live on
    // elsewhere and would still refresh this view.
    if (card != card_) {
        disconnect(observation_);
        card_ = std::move(card);
        if (card_) {
            observation_ = connect(card_.get(), &ClassifyCard::changed, this, [this] { refresh(); });
        }
    }
    // Runs for an unchanged card too, as the workspace name may be new. With a null card it
    // returns at once and the widgets keep their last state.
    refresh();
}

void ClassifyCardView::present(const HaloCardInput& input) {
    if (const auto* classify = input.surface ? input.surface->get<HaloClassify>() : nullptr) {
        // Without a card in the surface, the view keeps the one it has, and its answers too.
        if (classify->card) {
            setValue(classify->card, input.answers);
        }
    }
}

// Takes a pointer to the member, not the action itself, so the action is looked up at the moment
// of the click and comes from the latest setValue.
void ClassifyCardView::fire(HaloAnswers::Action HaloAnswers::*answer) const {
    // A copy: the answer may replace this card.
    const HaloAnswers::Action action = answers_.*answer;
    HaloAnswers::call(action);
}

// Pushes the whole state each time instead of tracking which field changed, so it runs on each
// keystroke in the name or filter. setDealRows keeps its widgets where it can, which spares the
// list a rebuild.
void ClassifyCardView::refresh() {
    if (!card_) {
        return;
    }
    content_ = ClassifyCardContent::make(*card_, env_.calendar);
    time_->setText(QString::fromStdString(content_.timeLine.value_or(std::string())));
    time_->setVisible(content_.timeLine.has_value());
    name_->setText(QString::fromStdString(card_->name()));
    typeRow_->setCells(content_.typeCells);

    dealPicker_->setVisible(content_.showsDealPicker);
    filter_->setText(QString::fromStdString(card_->dealFilter()));
    using DealList = ClassifyCardContent::DealList;
    // The three are exclusive: one value of dealList shows exactly one of them, inside a picker
    // that is itself hidden for the other types.
    dealsUnavailable_->setVisible(content_.dealList == DealList::unavailable);
    dealList_->setVisible(content_.dealList == DealList::deals);
    dealNote_->setVisible(content_.dealList == DealList::none);
    setDealRows(content_.dealRows);

    // The buttons and the discard question take each other's place.
    actions_->setVisible(!content_.showsDiscardQuestion);
    if (auto* save = actions_->button("Save")) {
        save->setEnabled(content_.saveEnabled);
    }
    discardQuestion_->setVisible(content_.showsDiscardQuestion);
    // An empty optional takes the tint away again after the question is cancelled.
    frame().platter()->setTint(
        content_.riskTinted ? std::optional<AdaptiveColor>(LibraryPalette::statusRisk()) : std::nullopt);
    who_->setValue({workspaceName_, std::nullopt, card_->recordedAt(), env_.calendar,
                    HaloAvatar::Style::accent, kClassifyWhoAvatar});
    // Comes after all texts, rows and visibility are set, so the card is measured in its final
    // state.
    forgetMeasuredSizes(*this);
    updateGeometry();
}

void ClassifyCardView::setDealRows(const std::vector<ClassifyCardContent::DealRow>& rows) {
    // The selected flag is left out on purpose of the comparison: picking the second of three
    // deals keeps all three rows and only moves the mark. A filter that cuts the three to one
    // replaces them.
    const bool sameDeals =
        rows.size() == dealRows_.size() &&
        std::equal(rows.begin(), rows.end(), dealRows_.begin(),
                   [](const auto& row, auto* shown) { return row.deal == shown->row().deal; });
    if (!sameDeals) {
        for (auto* row : dealRows_) {
            // Never deleted inside its own click.
            dealListLayout_->removeWidget(row);
            // Deletion waits for the event loop, so the old row is hidden to leave the screen at
            // once.
            row->hide();
            row->deleteLater();
        }
        dealRows_.clear();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* row = new ClassifyDealRow;
            // Reads the deal from the row at the time of the click. The setter takes its own copy,
            // so the refresh it sets off may overwrite the row's value, or drop the row, without
            // harming the deal being stored.
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                if (card_) {
                    card_->setSelectedDeal(row->row().deal);
                }
            });
            dealListLayout_->addWidget(row);
            dealRows_.push_back(row);
        }
    }
    // The row count equals rows.size() here, whether the widgets were kept or rebuilt, so the
    // index fits both.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        dealRows_[i]->setRow(rows[i]);
    }
}

void ClassifyCardView::showEvent(QShowEvent* event) {
    HaloCard::showEvent(event);
    // Focus goes to the name only on the first show; later shows leave it where the user put it. A
    // snapshot rendering does not set the flag, so the next ordinary show can still claim the
    // focus.
    if (!focusClaimed_ && !AppearanceService::isSnapshotRendering(this)) {
        focusClaimed_ = true;
        name_->edit().setFocus(Qt::OtherFocusReason);
    }
}

// Reads the real widgets, unlike the method of the same name in ClassifyCardContent, so a disabled
// Save is left out.
std::vector<std::string> ClassifyCardView::buttonTitles() const {
    std::vector<std::string> titles;
    const auto add = [&titles](const QAbstractButton* button) {
        // Visibility is asked relative to the window, so a button counts even before the window
        // itself is shown, but not when it or a parent inside the window is hidden. This drops the
        // answers of whichever row, actions or discard question, is not in use.
        if (button->isVisibleTo(button->window()) && button->isEnabled()) {
            titles.push_back(button->text().toStdString());
        }
    };
    for (const auto* cell : typeRow_->cells()) {
        add(cell);
    }
    for (const auto* row : dealRows_) {
        add(row);
    }
    for (const auto* button : actions_->buttons()) {
        add(button);
    }
    add(discardRequest_);
    for (const auto* button : discardAnswers_->buttons()) {
        add(button);
    }
    return titles;
}

}  // namespace ruzovired
