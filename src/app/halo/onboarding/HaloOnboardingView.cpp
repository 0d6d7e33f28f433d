/*
 * Builds one widget per onboarding step up front and swaps between them in place. Each call to
 * setValue stores the step and its callbacks, fills the widget that matches the step's kind, hides
 * the others, then measures again and resizes. shown_ links the two halves: showStep sets it, and
 * sizeHint picks its way of measuring from it. The permission rows are rebuilt from the grants,
 * while the "Set up later" buttons last and look up the current callbacks when clicked.
 */
#include "halo/onboarding/HaloOnboardingView.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "consent/DisclosureText.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloArmedDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "halo/onboarding/HaloOnboardingPermissionRowView.h"
#include "halo/signin/HaloSymbolGlyph.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

namespace P = LibraryPalette;

QString onboardingText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

HaloParagraph* onboardingDisclosure(std::string_view text) {
    auto* paragraph = new HaloParagraph(
        {HaloChrome::disclosure(), P::contentMuted(), HaloChrome::disclosure(), P::contentMuted(), 4});
    paragraph->setPlainText(std::string(text));
    return paragraph;
}

// Built on the first call, not as a namespace-scope constant, since Qt wants its application
// object to exist before fonts are made.
const QFont& onboardingHeadlineFont() {
    static const QFont font = [] {
        QFont headline = KitFonts::font(15, KitFonts::Weight::bold);
        headline.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
        return headline;
    }();
    return font;
}

// The action row's primary answer; "Set up later" sits after the row's flexible gap.
std::vector<HaloNudgeAnswer> onboardingPrimary(std::string_view title, const std::function<void()>& perform) {
    return {{std::string(title), HaloButton::Kind::prominent, perform}};
}

}  // namespace

// All four steps must exist before setValue runs, because it fills and shows them through the
// member pointers. The starting value is the welcome step with default callbacks.
HaloOnboardingView::HaloOnboardingView(QWidget* parent) : QWidget(parent) {
    auto* steps = new QVBoxLayout(this);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    welcome_ = buildWelcome();
    signIn_ = new HaloSignInView;
    permissions_ = buildPermissions();
    done_ = buildDone();
    for (QWidget* step : {welcome_, static_cast<QWidget*>(signIn_), permissions_, done_}) {
        steps->addWidget(step, 0, Qt::AlignLeft | Qt::AlignTop);
        step->hide();
    }
    setValue(HaloOnboarding{}, Actions{});
}

HaloOnboardingView::~HaloOnboardingView() = default;

QWidget* HaloOnboardingView::buildCard(std::string_view title, std::optional<std::string_view> stepCount,
                                       QVBoxLayout** body) {
    auto* frame = new HaloQuestionFrame;
    auto* dot = new HaloArmedDot;
    dot->setFixedSize(HaloDot::kDiameter, HaloDot::kDiameter);
    auto* titleLabel = new HaloElidedLabel(HaloChrome::title(), P::content());
    titleLabel->setText(onboardingText(title));
    frame->header()->addWidget(dot, 0, Qt::AlignVCenter);
    frame->header()->addWidget(titleLabel, 0, Qt::AlignVCenter);
    frame->header()->addStretch(1);
    if (stepCount) {
        auto* count = new HaloElidedLabel(HaloChrome::who(), P::contentFaint());
        count->setText(onboardingText(*stepCount));
        frame->header()->addWidget(count, 0, Qt::AlignVCenter);
    }
    *body = frame->body();
    return frame;
}

HaloButton* HaloOnboardingView::makeSetUpLater() {
    // The lambda reads actions_ at the click. The button is made once, in the constructor, so a
    // copy of the callback taken here would stay the default one after later setValue calls.
    return new HaloButton(onboardingText(HaloSignInView::setUpLaterTitle), HaloButton::Kind::ghostNeutral,
                          [this] { actions_.onSetUpLater(); });
}

QWidget* HaloOnboardingView::buildWelcome() {
    QVBoxLayout* body = nullptr;
    QWidget* card = buildCard(welcomeTitle, std::nullopt, &body);
    auto* headline = new HaloElidedLabel(onboardingHeadlineFont(), P::content());
    headline->setText(onboardingText(welcomeHeadline));
    body->addWidget(headline);
    body->addWidget(onboardingDisclosure(welcomeBody));
    body->addWidget(onboardingDisclosure(DisclosureText::shortForm));
    welcomeButtons_ = new HaloAnswerRow;
    welcomeButtons_->addTrailing(makeSetUpLater());
    body->addWidget(welcomeButtons_);
    card->setAccessibleName(QString::fromStdString(welcomeAccessibilityLabel()));
    return card;
}

QWidget* HaloOnboardingView::buildPermissions() {
    QVBoxLayout* body = nullptr;
    QWidget* card = buildCard(permissionsTitle, permissionsStepCount, &body);
    body->addWidget(onboardingDisclosure(permissionsBodyText));
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    body->addWidget(rows);
    permissionButtons_ = new HaloAnswerRow;
    permissionButtons_->addTrailing(makeSetUpLater());
    body->addWidget(permissionButtons_);
    card->setAccessibleName(QString::fromStdString(permissionsAccessibilityLabel()));
    return card;
}

QWidget* HaloOnboardingView::buildDone() {
    // HaloPlatter takes the content over as a unique_ptr, so it is filled first and moved in last.
    // The move hands over the pointer, not the widget, so doneNext_ still points at the same
    // label.
    auto content = std::make_unique<QWidget>();
    content->setFixedHeight(44);
    auto* row = new QHBoxLayout(content.get());
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    row->addWidget(new HaloSymbolGlyph("checkmark.circle.fill", P::statusOkInk(), 14), 0, Qt::AlignVCenter);
    auto* ready = new HaloElidedLabel(HaloChrome::title(), P::content());
    ready->setText(onboardingText(readyToRecord));
    row->addWidget(ready, 0, Qt::AlignVCenter);
    doneNext_ = new HaloElidedLabel(HaloChrome::meta(), P::contentMuted());
    row->addWidget(doneNext_, 0, Qt::AlignVCenter);
    auto* pill = new QWidget;
    auto* outer = new QHBoxLayout(pill);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new HaloPlatter(std::move(content), HaloPlatter::kCardRadius));
    return pill;
}

// Both arguments are stored before the switch: the branches read the callbacks from actions_, and
// step refers into the stored copy. The kind comes from the variant's index, so an accessor
// dereferenced in its own branch is not null.
void HaloOnboardingView::setValue(const HaloOnboarding& onboarding, Actions actions) {
    onboarding_ = onboarding;
    actions_ = std::move(actions);
    const auto& step = onboarding_.step;
    switch (step.kind()) {
        case HaloOnboarding::Step::Kind::welcome:
            welcomeButtons_->setAnswers(onboardingPrimary(getStartedTitle, actions_.onGetStarted));
            showStep(welcome_);
            break;
        case HaloOnboarding::Step::Kind::signIn:
            signIn_->setValue(*step.signIn(), actions_.signIn, signInDecoration(actions_));
            showStep(signIn_);
            break;
        case HaloOnboarding::Step::Kind::permissions:
            applyPermissions(*step.grants());
            showStep(permissions_);
            break;
        case HaloOnboarding::Step::Kind::done: {
            // The pointer tells that this is a done step; the optional tells whether there is a
            // line. No line hides the label, while an empty one leaves it visible with no text.
            const auto& next = *step.nextLine();
            doneNext_->setText(next ? QString::fromStdString(*next) : QString());
            doneNext_->setVisible(next.has_value());
            done_->setAccessibleName(QString::fromStdString(doneLine(next)));
            showStep(done_);
            break;
        }
    }
    // The nested layouts still keep the sizes of the previous step until the event loop turns.
    forgetMeasuredSizes(*this);
    // Runs only after the old measurements are dropped and shown_ points at the new step, or the
    // size would belong to the previous one. Step and view are resized at once rather than on a
    // later layout pass.
    const QSize size = sizeHint();
    shown_->resize(size);
    resize(size);
    updateGeometry();
}

// The rows are made anew from the grants: they hold nothing worth keeping.
void HaloOnboardingView::applyPermissions(const OnboardingGrants& grants) {
    // Deleting a row widget also takes it out of rowsLayout_, so the new rows start from an empty
    // layout. Pointers got earlier from permissionRowViews() end here.
    for (auto* view : rowViews_)
        delete view;
    rowViews_.clear();
    const auto rows = permissionRows(grants, actions_);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // Only index 0 counts as first: it gets no divider and a top inset of 2, the rows after it
        // a divider and 9.
        auto* view = new HaloOnboardingPermissionRowView(rows[index], index == 0);
        rowsLayout_->addWidget(view);
        rowViews_.push_back(view);
    }
    permissionButtons_->setAnswers(onboardingPrimary(continueTitle, actions_.onContinue));
}

void HaloOnboardingView::showStep(QWidget* step) {
    for (QWidget* each : {welcome_, static_cast<QWidget*>(signIn_), permissions_, done_})
        each->setVisible(each == step);
    shown_ = step;
}

QWidget* HaloOnboardingView::stepView() const {
    return shown_;
}

QString HaloOnboardingView::doneNextText() const {
    // Asks about visibility relative to done_, so the answer depends on whether the label itself
    // was hidden and not on whether the pill or its window is on screen.
    return doneNext_->isVisibleTo(done_) ? doneNext_->text() : QString();
}

QSize HaloOnboardingView::sizeHint() const {
    if (!shown_)
        return {};
    if (shown_ == done_)
        return layoutSizeHint(*done_);
    if (shown_ == signIn_)
        return signIn_->sizeHint();
    // The cards' wrapped text makes height depend on width, so the width is fixed first and the
    // height worked out for it. The done pill measures from its content instead.
    return {HaloQuestionFrame::kWidth, layoutHeightForWidth(*shown_, HaloQuestionFrame::kWidth)};
}

}  // namespace ruzovired
