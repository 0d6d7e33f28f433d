/*
 * Shows sign-in in one of two forms: a card of rows, or a single-line platter once paired. build()
 * creates the fixed widgets once; setValue() stores the value, the actions and the onboarding,
 * then fills, shows and hides those widgets through applyCard() or applyPaired(). The organisation
 * rows are made anew on each pass. The quit, start-over and set-up-later handlers read the stored
 * members when clicked, so they follow the latest setValue(). The view adds one piece of state of
 * its own, the link last copied, which decides whether the copy button reads as copied.
 */
#include "halo/signin/HaloSignInView.h"

#include <QtCore/QPointer>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "auth/SignOutCopy.h"
#include "chrome/KitFonts.h"
#include "chrome/PanelRule.h"
#include "halo/cards/HaloCardInput.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloArmedDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/cards/stuck/HaloWarnDot.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/chrome/HaloOrgRow.h"
#include "halo/glass/HaloPlatter.h"
#include "halo/signin/HaloLeadingGhostRow.h"
#include "halo/signin/HaloProgressSpinner.h"
#include "halo/signin/HaloSymbolGlyph.h"
#include "library/LibraryPalette.h"
#include "menubar/HaloMenu.h"

namespace ruzovired {
namespace {

namespace P = LibraryPalette;

// The size of the cards' meta line.
constexpr double signInMetaPixels = 11.76;

QFont signInSemibold(const QFont& font) {
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    return bold;
}

HaloParagraph* signInParagraph(const QFont& font, const AdaptiveColor& colour, double lineSpacing) {
    return new HaloParagraph({font, colour, font, colour, lineSpacing});
}

// The length is passed along because a string_view need not end in a null character.
QString signInQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The sentences of the card's smaller print: the meta size in the text face (digits need no
// alignment in a sentence).
QFont signInMetaText(bool semibold) {
    return KitFonts::font(signInMetaPixels,
                          semibold ? KitFonts::Weight::semibold : KitFonts::Weight::regular);
}

}  // namespace

HaloSignInView::HaloSignInView(QWidget* parent) : HaloCard(parent) {
    build();
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    // Fires while the focus is anywhere in the same window, not only inside this view.
    quitKey->setContext(Qt::WindowShortcut);
    connect(quitKey, &QShortcut::activated, this, [this] {
        // The paired form shows no quit row, so the shortcut does nothing there either.
        if (!isPairedForm() && actions_.onQuit)
            actions_.onQuit();
    });
    // Has to follow build(), since it fills and shows the widgets created there.
    setValue(HaloSignIn{}, Actions{}, std::nullopt);
}

HaloSignInView::~HaloSignInView() = default;

// Creates each fixed widget once and leaves its visibility to setValue(). The order in which rows
// are added to the body is their order on the card from top to bottom, and widgets made without a
// parent get one from the layout or row they are added to.
void HaloSignInView::build() {
    auto* frame = new HaloQuestionFrame;
    card_ = frame;
    dot_ = new HaloArmedDot;
    dot_->setFixedSize(HaloDot::kDiameter, HaloDot::kDiameter);
    auto* titleLabel = new HaloElidedLabel(HaloChrome::title(), P::content());
    titleLabel->setText(signInQString(title));
    stepCount_ = new HaloElidedLabel(HaloChrome::who(), P::contentFaint());
    frame->header()->addWidget(dot_, 0, Qt::AlignVCenter);
    frame->header()->addWidget(titleLabel, 0, Qt::AlignVCenter);
    frame->header()->addStretch(1);
    frame->header()->addWidget(stepCount_, 0, Qt::AlignVCenter);

    auto* body = frame->body();
    phaseRow_ = new QWidget;
    auto* phase = new QHBoxLayout(phaseRow_);
    phase->setContentsMargins(0, 0, 0, 0);
    phase->setSpacing(10);
    spinner_ = new HaloProgressSpinner;
    phaseText_ = signInParagraph(HaloChrome::disclosure(), P::contentMuted(), 4);
    phase->addWidget(spinner_, 0, Qt::AlignVCenter);
    phase->addWidget(phaseText_, 1);
    body->addWidget(phaseRow_);
    chooseLabel_ = new HaloElidedLabel(signInSemibold(HaloChrome::disclosure()), P::content());
    chooseLabel_->setText(signInQString(chooseWorkspace));
    body->addWidget(chooseLabel_);

    errorRow_ = new QWidget;
    auto* error = new QHBoxLayout(errorRow_);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(8);
    const QFont errorFont = signInMetaText(true);
    error->addWidget(new HaloSymbolGlyph("exclamationmark.triangle.fill", P::statusWarnInk(), 12), 0,
                     Qt::AlignTop);
    errorText_ = signInParagraph(errorFont, P::statusWarnInk(), 2);
    error->addWidget(errorText_, 1);
    body->addWidget(errorRow_);

    orgBox_ = new QWidget;
    orgLayout_ = new QVBoxLayout(orgBox_);
    orgLayout_->setContentsMargins(0, 0, 0, 0);
    orgLayout_->setSpacing(8);
    body->addWidget(orgBox_);

    buttons_ = new HaloAnswerRow;
    // Looks at onboarding_ at the click rather than capturing it, because each setValue() replaces
    // it; outside onboarding the click does nothing.
    setUpLater_ = new HaloButton(signInQString(setUpLaterTitle), HaloButton::Kind::ghostNeutral, [this] {
        if (onboarding_)
            onboarding_->onSetUpLater();
    });
    buttons_->addTrailing(setUpLater_);
    body->addWidget(buttons_);

    noBrowser_ = new QWidget;
    auto* noBrowser = new QVBoxLayout(noBrowser_);
    noBrowser->setContentsMargins(0, 0, 0, 0);
    noBrowser->setSpacing(8);
    auto* noBrowserText = signInParagraph(signInMetaText(false), P::contentMuted(), 2);
    noBrowserText->setPlainText(std::string(noBrowserHelp));
    noBrowser->addWidget(noBrowserText);
    noBrowserButtons_ = new HaloAnswerRow;
    noBrowser->addWidget(noBrowserButtons_);
    body->addWidget(noBrowser_);

    note_ = signInParagraph(signInMetaText(false), P::contentFaint(), 2);
    note_->setPlainText(std::string(recordingOffNote));
    body->addWidget(note_);

    startOver_ = new QWidget;
    auto* startOver = new QVBoxLayout(startOver_);
    startOver->setContentsMargins(0, 0, 0, 0);
    startOver->setSpacing(8);
    startOver->addWidget(new PanelRule);
    auto* startOverBody = signInParagraph(signInMetaText(false), P::contentMuted(), 2);
    startOverBody->setPlainText(std::string(SignOutCopy::startOverBody));
    startOver->addWidget(startOverBody);
    auto* startOverRow = new HaloLeadingGhostRow(new HaloButton(signInQString(SignOutCopy::startOverAction),
                                                                HaloButton::Kind::ghostNeutral,
                                                                [this] { actions_.onStartOver(); }));
    startOver->addWidget(startOverRow);
    body->addWidget(startOver_);

    quitRow_ = new QWidget;
    auto* quit = new QVBoxLayout(quitRow_);
    quit->setContentsMargins(0, 0, 0, 0);
    quit->setSpacing(0);
    quit->addWidget(new PanelRule);
    quit->addSpacing(10);
    quit_ = new HaloButton(signInQString(quitTitle), HaloButton::Kind::ghostNeutral,
                           [this] { actions_.onQuit(); });
    auto* key = new HaloElidedLabel(HaloChrome::who(), P::contentFaint());
    key->setText(signInQString(quitShortcutText));
    auto* quitLine = new HaloLeadingGhostRow(quit_, key);
    quit->addWidget(quitLine);
    body->addWidget(quitRow_);

    auto pairedContent = std::make_unique<QWidget>();
    pairedContent->setFixedHeight(44);
    auto* paired = new QHBoxLayout(pairedContent.get());
    paired->setContentsMargins(14, 0, 14, 0);
    paired->setSpacing(10);
    paired->addWidget(new HaloSymbolGlyph("checkmark.circle.fill", P::statusOkInk(), 14), 0,
                      Qt::AlignVCenter);
    pairedLabel_ = new HaloElidedLabel(HaloChrome::title(), P::content());
    pairedEmail_ = new HaloElidedLabel(HaloChrome::meta(), P::contentMuted());
    paired->addWidget(pairedLabel_, 0, Qt::AlignVCenter);
    paired->addWidget(pairedEmail_, 0, Qt::AlignVCenter);
    // The platter takes ownership and the local pointer is null afterwards, so whatever needs
    // pairedContent has to be done before this.
    pairedRow_ = new HaloPlatter(std::move(pairedContent), HaloPlatter::kCardRadius);

    // Both forms share this layout. A hidden widget takes no room in it, so the one form that is
    // visible fills the view.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(card_);
    outer->addWidget(pairedRow_);
}

// Replaces everything the view shows. A repeated value with the same link, browser flag and phase
// kind keeps the "Copied" title, while a change in one of them drops it.
void HaloSignInView::setValue(const HaloSignIn& signIn, Actions actions,
                              std::optional<Onboarding> onboarding) {
    // "Copied" speaks of the button clicked: one that moved to another row, or a new link, starts over.
    if (copiedLink_ != signIn.signInLink || signIn.browserDidNotOpen != signIn_.browserDidNotOpen ||
        signIn.phase.kind() != signIn_.phase.kind())
        copiedLink_.reset();
    // Stored only after the comparison above, which needs the previous value, and before
    // isPairedForm(), which reads the new one.
    signIn_ = signIn;
    actions_ = std::move(actions);
    onboarding_ = std::move(onboarding);
    const bool paired = isPairedForm();
    card_->setVisible(!paired);
    pairedRow_->setVisible(paired);
    if (paired)
        applyPaired();
    else
        applyCard();
    setAccessibleName(QString::fromStdString(accessibilityLabel(signIn_, onboarding_.has_value())));
    // The nested layouts still keep the sizes of the previous phase until the event loop turns.
    forgetMeasuredSizes(*this);
    // sizeHint() depends on the form and texts just applied, so the resize comes after them;
    // updateGeometry() then tells an enclosing layout that the hint has changed.
    resize(sizeHint());
    updateGeometry();
}

void HaloSignInView::applyPaired() {
    pairedLabel_->setText(QString::fromStdString(pairedLabel(signIn_)));
    // Without an email to show, the label is emptied as well as hidden, so no earlier address
    // stays in it.
    const auto email = shownText(signIn_.email);
    pairedEmail_->setText(email ? QString::fromStdString(*email) : QString());
    pairedEmail_->setVisible(email.has_value());
}

// Also runs by itself after a click that copies the link, so it has to work from the stored
// members alone.
void HaloSignInView::applyCard() {
    const bool inOnboarding = onboarding_.has_value();
    dot_->setColour(showsWarnDot(signIn_, inOnboarding) ? P::statusWarn() : P::accent());
    stepCount_->setText(inOnboarding ? QString::fromStdString(onboarding_->stepCount) : QString());
    stepCount_->setVisible(inOnboarding);

    const bool picking = signIn_.phase.kind() == SignInView::Phase::Kind::pickOrg;
    const auto line = phaseLine(signIn_, inOnboarding);
    chooseLabel_->setVisible(picking);
    phaseRow_->setVisible(!picking && line.has_value());
    // The spinner sits inside phaseRow_, so it is not seen while that row is hidden, whatever is
    // set here.
    spinner_->setVisible(showsProgress(signIn_));
    phaseText_->setPlainText(line.value_or(std::string()));

    const auto error = shownError(signIn_);
    errorRow_->setVisible(error.has_value());
    errorText_->setPlainText(error.value_or(std::string()));

    rebuildOrgRows();
    // Comes after the rebuild because it asks whether any rows were made.
    orgBox_->setVisible(picking && !orgRows_.empty());
    std::vector<HaloNudgeAnswer> answers;
    // phaseControls() feeds two places: outside the picker its controls become answer buttons, and
    // in the picker rebuildOrgRows() turns them into rows, so they are left out here.
    if (!picking) {
        for (const auto& control : phaseControls(signIn_, actions_))
            answers.push_back(shownAnswer(control));
    }
    setUpLater_->setVisible(inOnboarding && signIn_.phase.kind() == SignInView::Phase::Kind::signedOut);
    buttons_->setAnswers(std::move(answers));
    // The local list has been moved from by now, so the row itself is asked whether it has
    // answers.
    buttons_->setVisible(!buttons_->answers().empty());
    std::vector<HaloNudgeAnswer> noBrowserAnswers;
    for (const auto& control : noBrowserControls(signIn_, actions_))
        noBrowserAnswers.push_back(shownAnswer(control));
    // Tested before the move on the next line, which leaves the list with unspecified contents.
    noBrowser_->setVisible(!noBrowserAnswers.empty());
    noBrowserButtons_->setAnswers(std::move(noBrowserAnswers));
    note_->setVisible(showsRecordingOffNote(signIn_));
    startOver_->setVisible(showsStartOverBlock(signIn_));
    quitRow_->setVisible(true);
}

// Turns a control into a button's answer. A control that copies the link gets a wrapped action: it
// performs the copy, notes the link in copiedLink_ and queues applyCard(), which comes back here,
// finds the two links equal and picks the copied title.
HaloNudgeAnswer HaloSignInView::shownAnswer(const Control& control) {
    if (!control.copiesLink)
        return {control.title, control.kind, control.perform};
    // The first test keeps an unset copiedLink_ from counting as a match.
    const bool copied = copiedLink_ && copiedLink_ == signIn_.signInLink;
    QPointer<HaloSignInView> self(this);
    return {std::string(copied ? copiedTitle : std::string_view(control.title)), control.kind,
            [self, perform = control.perform] {
                perform();
                // The action runs code from outside the view and may end with the view destroyed,
                // so no member is touched before this check.
                if (!self)
                    return;
                self->copiedLink_ = self->signIn_.signInLink;
                // The row rebuilds its buttons, the one still being clicked among them: after the click.
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        // The call is queued, so by the time it runs the view may be gone or may
                        // have moved on to the paired form.
                        if (self && !self->isPairedForm())
                            self->applyCard();
                    },
                    Qt::QueuedConnection);
            }};
}

// The rows are made anew for each list: the picker keeps no selection of its own.
void HaloSignInView::rebuildOrgRows() {
    // Deleting a row also takes it out of orgLayout_, so only the list of pointers is left to
    // clear.
    for (QWidget* row : orgRows_)
        delete row;
    orgRows_.clear();
    // The old rows are dropped before this test, so leaving the picker empties the list too.
    if (signIn_.phase.kind() != SignInView::Phase::Kind::pickOrg)
        return;
    for (const auto& control : phaseControls(signIn_, actions_)) {
        // HaloMenu::initials() works on an identity, so a throwaway one carries the organisation's
        // title as its display name.
        RuzoviredIdentity identity;
        identity.displayName = control.title;
        const auto initials = HaloMenu::initials(identity, std::nullopt);
        auto* row = new HaloOrgRow(QString::fromStdString(control.title), QString::fromStdString(initials));
        row->setEnabled(control.isEnabled);
        // The action is copied into the connection because control ends with this pass of the
        // loop.
        connect(row, &QAbstractButton::clicked, this, [perform = control.perform] { perform(); });
        orgLayout_->addWidget(row);
        orgRows_.push_back(row);
    }
}

// Input without a sign-in surface leaves the card as it is. This path passes no onboarding, so it
// clears any that was set before.
void HaloSignInView::present(const HaloCardInput& input) {
    if (const auto* signIn = input.surface ? input.surface->get<HaloSignIn>() : nullptr)
        setValue(*signIn, actionsFrom(input.answers), std::nullopt);
}

bool HaloSignInView::isPairedForm() const {
    return signIn_.phase.kind() == SignInView::Phase::Kind::paired;
}

// isVisibleTo(this) asks whether the label would show if the view did, so this and the reports
// below also work before the view is on screen. A hidden row reports empty, whatever text its
// label still holds.
QString HaloSignInView::stepCountText() const {
    return stepCount_->isVisibleTo(this) ? stepCount_->text() : QString();
}

QString HaloSignInView::phaseLineText() const {
    return phaseRow_->isVisibleTo(this) ? QString::fromStdString(phaseText_->plainText()) : QString();
}

QString HaloSignInView::errorText() const {
    return errorRow_->isVisibleTo(this) ? QString::fromStdString(errorText_->plainText()) : QString();
}

bool HaloSignInView::noBrowserHelpShown() const {
    return noBrowser_->isVisibleTo(this);
}

bool HaloSignInView::noteShown() const {
    return note_->isVisibleTo(this);
}

bool HaloSignInView::startOverShown() const {
    return startOver_->isVisibleTo(this);
}

bool HaloSignInView::progressShown() const {
    return spinner_->isVisibleTo(this) && phaseRow_->isVisibleTo(this);
}

// The pointers hold only until the next rebuildOrgRows(), which deletes the rows.
std::vector<QWidget*> HaloSignInView::orgRows() const {
    return orgRows_;
}

// Null in the paired form, where the hidden card around the row hides it too.
QWidget* HaloSignInView::quitButton() const {
    return quitRow_->isVisibleTo(this) ? quit_ : nullptr;
}

QString HaloSignInView::pairedEmailText() const {
    return pairedEmail_->isVisibleTo(this) ? pairedEmail_->text() : QString();
}

// The paired form takes its natural size. The card has a fixed width and the height its rows need
// at that width, so a sentence that wraps onto more lines makes it taller.
QSize HaloSignInView::sizeHint() const {
    if (isPairedForm())
        return layoutSizeHint(*pairedRow_);
    return {kWidth, layoutHeightForWidth(*card_, kWidth)};
}

}  // namespace ruzovired
