/*
 * Drives the classify card's view with synthetic keys and clicks and checks both directions of its
 * link with the model. Input in the fields, type cells and deal rows is written to the shared
 * `ClassifyCard`, and a change made on the card reaches the widgets without another `setValue`.
 * Answers such as save or discard are observed through callbacks that note their order. Tests that
 * look at keyboard focus first show the view and make it the active window, and the last test
 * compares rendered bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include "CardRendering.h"
#include "halo/cards/classify/ClassifyCardContent.h"
#include "halo/cards/classify/ClassifyCardView.h"
#include "halo/cards/classify/ClassifyDealRow.h"
#include "halo/cards/classify/ClassifySunkenField.h"
#include "halo/cards/classify/ClassifyTypeRow.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/chrome/HaloButton.h"
#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

using testing::renderCard;
using namespace std::chrono_literals;

// 13:30 UTC on a fixed day.
const ClassifyCard::Instant kClassifyRecordedAt =
    std::chrono::sys_days{std::chrono::year{2026} / 3 / 3} + 13h + 30min;

// The clock stands still at the recording's start and the zone is UTC, so texts and pictures don't
// depend on the machine. The timer factory is left empty, unlike in `CardTestEnvironment`.
HaloCardEnvironment classifyEnvironment() {
    return {[] { return kClassifyRecordedAt; }, *ZoneCalendar::named("UTC"), {}, nullptr};
}

std::vector<RuzoviredDeal> classifyDeals() {
    return {{"d-1", "ACME renewal", std::nullopt, std::nullopt},
            {"d-2", "Pilot", std::string("Acme Inc"), std::nullopt},
            {"d-3", "Expansion", std::string("Globex"), std::nullopt}};
}

// The card is shared, not copied: a test keeps its own pointer and changes the card after the view
// has been set up.
std::unique_ptr<ClassifyCardView> classifyView(std::shared_ptr<ClassifyCard> card,
                                               const HaloAnswers& answers = {},
                                               std::optional<std::string> workspace = std::nullopt) {
    auto view = std::make_unique<ClassifyCardView>(classifyEnvironment());
    view->setValue(std::move(card), answers, std::move(workspace));
    return view;
}

// Fills in an identifier just where the fields have none, so a case can leave it out.
std::shared_ptr<ClassifyCard> classifyCard(ClassifyCard::Fields fields = {}) {
    if (fields.externalId.empty()) {
        fields.externalId = "adhoc-1";
    }
    return std::make_shared<ClassifyCard>(std::move(fields));
}

// Sends the text one UTF-16 unit at a time as key presses with key code 0, since a line edit
// inserts the text of the event. The events go straight to the target, so it needs no focus.
void typeInto(QWidget& target, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(&target, &press);
    }
}

// Return carries no text here; what matters is the key code, which the line edit treats as a
// submit.
void pressReturn(QWidget& target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
}

TEST(ClassifyCardView, AFreshCardShowsAdhocSelectedNoPickerAndSaveEnabledWithTheNameFocused) {
    auto card = classifyCard();
    auto view = classifyView(card);
    EXPECT_EQ(view->sizeHint().width(), 420);
    std::vector<bool> selected;
    for (const auto* cell : view->typeRow().cells()) {
        selected.push_back(cell->isChecked());
    }
    // The cells stand in the order Internal, Ad-hoc, Deal, so the middle one is the default; later
    // tests reach them by these indexes.
    EXPECT_EQ(selected, (std::vector<bool>{false, true, false}));
    // `isVisibleTo` asks whether the part would be visible if the view were shown. Plain
    // `isVisible` would be false for all parts at this stage, as the view hasn't been shown yet.
    EXPECT_FALSE(view->dealPicker().isVisibleTo(view.get()));
    EXPECT_EQ(view->buttonTitles(), (std::vector<std::string>{"Internal", "Ad-hoc", "Deal", "Save",
                                                              "Keep as ad-hoc", "Discard recording"}));
    EXPECT_FALSE(view->timeLine().isVisibleTo(view.get())) << "no time line without a start";
    EXPECT_EQ(view->nameField().edit().accessibleName().toStdString(), "Name");
    EXPECT_EQ(view->filterField().edit().accessibleName().toStdString(), "Find a deal");

    // Qt treats the view as shown without putting a window on the screen. A widget can take the
    // focus only in a visible, active window, hence the three steps before the check.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    QApplication::setActiveWindow(view.get());
    EXPECT_EQ(QApplication::focusWidget(), &view->nameField().edit())
        << "the name field takes the focus at once";
}

TEST(ClassifyCardView, TheTimeLineReadsTheCallsStartAndLength) {
    auto view = classifyView(
        classifyCard({.recordedAt = kClassifyRecordedAt, .stoppedAt = kClassifyRecordedAt + 30min}));
    // The start is written in the environment's UTC zone, and the length is the stop time less the
    // start: 14:00 - 13:30 = 30 min.
    EXPECT_EQ(view->timeLine().text().toStdString(), "Call \u00B7 13:30 \u00B7 30 min");
    EXPECT_TRUE(view->timeLine().isVisibleTo(view.get()));
}

TEST(ClassifyCardView, ReturnSavesEvenWhileSaveIsDisabledAndTheButtonsFireTheirAnswers) {
    std::vector<std::string> fired;
    HaloAnswers answers;
    answers.onSave = [&] { fired.push_back("save"); };
    answers.onKeepAsAdhoc = [&] { fired.push_back("keep as ad-hoc"); };
    answers.onDiscardRequest = [&] { fired.push_back("discard request"); };
    // The deal type without a pick is the state in which the card can't be saved, so the Save
    // button starts disabled.
    auto card = classifyCard({.selectedType = AdhocMeetingType::deal});
    auto view = classifyView(card, answers);
    auto* save = view->actions().button("Save");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    // Return in the name field reaches `onSave` in spite of the disabled button, while `click` on
    // a disabled button does nothing. The single "save" in `fired` therefore comes from the key.
    pressReturn(view->nameField().edit());
    save->click();
    view->actions().button("Keep as ad-hoc")->click();
    view->discardRequest().click();
    EXPECT_EQ(fired, (std::vector<std::string>{"save", "keep as ad-hoc", "discard request"}));
}

TEST(ClassifyCardView, TypingAndClicksWriteTheCardAndThePickerFollowsTheType) {
    auto card = classifyCard({.deals = classifyDeals()});
    auto view = classifyView(card);
    typeInto(view->nameField().edit(), QStringLiteral("Sync"));
    EXPECT_EQ(card->name(), "Sync");

    // Index 2 is the Deal cell; the picker and its three rows appear through the card's change
    // notice.
    view->typeRow().cells()[2]->click();
    EXPECT_EQ(card->selectedType(), AdhocMeetingType::deal);
    EXPECT_TRUE(view->dealPicker().isVisibleTo(view.get()));
    ASSERT_EQ(view->dealRows().size(), 3u);
    view->dealRows()[1]->click();
    EXPECT_EQ(card->selectedDeal(), classifyDeals()[1]);
    EXPECT_TRUE(view->dealRows()[1]->isChecked());
    EXPECT_TRUE(view->actions().button("Save")->isEnabled());

    // "ac" keeps "ACME renewal" by its name and "Pilot" by its account "Acme Inc"; "Expansion" at
    // "Globex" has no match.
    typeInto(view->filterField().edit(), QStringLiteral("ac"));
    EXPECT_EQ(card->dealFilter(), "ac");
    EXPECT_EQ(view->dealRows().size(), 2u) << "narrowed at each keystroke";
    // The keys are added to what the field already holds, so the filter is now "aczz" and no deal
    // is left, which brings up the note.
    typeInto(view->filterField().edit(), QStringLiteral("zz"));
    EXPECT_TRUE(view->dealRows().empty());
    EXPECT_TRUE(view->dealNote().isVisibleTo(view.get()));
    EXPECT_EQ(view->dealNote().plainText(), "No deals yet \u2014 pick Ad-hoc or link it in Orvik later");

    // Going to Internal hides the picker but keeps the pick, so a return to Deal would find it
    // again.
    view->typeRow().cells()[0]->click();
    EXPECT_FALSE(view->dealPicker().isVisibleTo(view.get()));
    EXPECT_EQ(card->selectedDeal(), classifyDeals()[1]) << "the pick stays in the card";
}

TEST(ClassifyCardView, AnUnavailableListSaysSoEvenWithDeals) {
    auto view = classifyView(classifyCard(
        {.selectedType = AdhocMeetingType::deal, .deals = classifyDeals(), .dealsUnavailable = true}));
    EXPECT_EQ(view->content().dealList, ClassifyCardContent::DealList::unavailable);
    // Either no rows or hidden rows will do; `empty` is tested first because `front` needs a row.
    EXPECT_TRUE(view->dealRows().empty() || !view->dealRows().front()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->dealNote().isVisibleTo(view.get()));
}

TEST(ClassifyCardView, TheDiscardQuestionTintsThePlatterReplacesTheButtonsAndLeavesTheNameEditable) {
    std::vector<std::string> fired;
    HaloAnswers answers;
    answers.onDiscardConfirm = [&] { fired.push_back("discard"); };
    answers.onDiscardCancel = [&] { fired.push_back("keep"); };
    auto card = classifyCard();
    auto view = classifyView(card, answers);
    EXPECT_FALSE(view->frame().platter()->tint().has_value());
    // The flag is set on the card alone; the tint, the hidden actions and the new buttons all
    // follow from its notice.
    card->setDiscardConfirmShown(true);
    ASSERT_TRUE(view->frame().platter()->tint().has_value());
    EXPECT_EQ(*view->frame().platter()->tint(), LibraryPalette::statusRisk());
    EXPECT_FALSE(view->actions().isVisibleTo(view.get()));
    EXPECT_TRUE(view->discardQuestion().isVisibleTo(view.get()));
    // The three type cells stay, and the two answers take the place of Save, Keep as ad-hoc and
    // Discard recording.
    EXPECT_EQ(view->buttonTitles(),
              (std::vector<std::string>{"Internal", "Ad-hoc", "Deal", "Discard", "Keep"}));
    EXPECT_TRUE(view->nameField().edit().isEnabled());
    EXPECT_FALSE(view->nameField().edit().isReadOnly());
    typeInto(view->nameField().edit(), QStringLiteral("x"));
    EXPECT_EQ(card->name(), "x");
    // The buttons are clicked in their row order, so `fired` also proves that Discard stands
    // before Keep.
    for (auto* button : view->discardAnswers().buttons()) {
        button->click();
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"discard", "keep"}));
    card->setDiscardConfirmShown(false);
    EXPECT_FALSE(view->frame().platter()->tint().has_value());
}

TEST(ClassifyCardView, FocusAndCaretSurviveTenChangeNotifications) {
    auto card = classifyCard({.deals = classifyDeals()});
    auto view = classifyView(card);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    QApplication::setActiveWindow(view.get());
    QLineEdit& edit = view->nameField().edit();
    typeInto(edit, QStringLiteral("Weekly"));
    // A caret in the middle of the text shows up a needless rewrite, because `QLineEdit::setText`
    // moves it to the end.
    edit.setCursorPosition(2);
    const auto* firstCell = view->typeRow().cells()[0];
    for (int i = 0; i < 10; ++i) {
        card->setDealFilter(std::to_string(i));
    }
    // The card notifies for an equal name too, so this is the case in which the view has to notice
    // that the field already holds the text and leave it alone.
    card->setName("Weekly");
    EXPECT_EQ(QApplication::focusWidget(), &edit);
    EXPECT_EQ(edit.cursorPosition(), 2);
    EXPECT_EQ(view->typeRow().cells()[0], firstCell) << "the same widgets, updated in place";
    EXPECT_EQ(edit.text().toStdString(), "Weekly");
}

TEST(ClassifyCardView, RendersInLightAndDarkAndTheSameValueGivesTheSameBytes) {
    struct Case {
        const char* name;
        ClassifyCard::Fields fields;
    };
    // The cases cover the default card with a time line, a picked deal, the discard question and
    // names with "&". Qt reads a single "&" in a button's text as a shortcut mark, so the last
    // picture shows how such names come out.
    const std::vector<Case> cases = {
        {"classify-fresh", {.recordedAt = kClassifyRecordedAt, .stoppedAt = kClassifyRecordedAt + 42min}},
        {"classify-deal",
         {.recordedAt = kClassifyRecordedAt,
          .name = "Pricing call",
          .selectedType = AdhocMeetingType::deal,
          .deals = classifyDeals(),
          .selectedDeal = classifyDeals()[1]}},
        {"classify-discard", {.name = "Pricing call", .discardConfirmShown = true}},
        {"classify-deal-ampersand",
         {.selectedType = AdhocMeetingType::deal,
          .deals = {{"d-4", "R&D renewal", std::string("Smith & Sons"), std::nullopt}}}},
    };
    for (const auto& each : cases) {
        // The lambda refers to the current case, which lasts for the four renders below; each call
        // makes a new card and a new view from a copy of the fields.
        const auto make = [&each] {
            return classifyView(classifyCard(each.fields), {}, std::string("Brenvale"));
        };
        // 420 points is the view's own hint width, as the first test checks.
        const auto light = renderCard(each.name, make, 420, ColorScheme::light).png;
        const auto dark = renderCard(each.name, make, 420, ColorScheme::dark).png;
        ASSERT_FALSE(light.isEmpty()) << each.name;
        EXPECT_NE(light, dark) << each.name;
        // The repeat renders write to the same files as the first ones, so the pictures left in
        // the folder are those of the second pass.
        EXPECT_EQ(renderCard(each.name, make, 420, ColorScheme::light).png, light) << each.name;
        EXPECT_EQ(renderCard(each.name, make, 420, ColorScheme::dark).png, dark) << each.name;
    }
}

}  // namespace
}  // namespace ruzovired
