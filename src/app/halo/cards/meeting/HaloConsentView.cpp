/*
 * Lays out the consent question once and then refills the same widgets for each new value. The
 * constructor puts the rows into the frame's top, header and body. present() turns a surface into
 * a HaloConsentContent and hands it to setValue(), which keeps the value, sets the texts, hides
 * the rows that have nothing to show and has the card measured again. Clicks leave through the
 * callbacks that answers() captures.
 */
#include "halo/cards/meeting/HaloConsentView.h"

#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "consent/DisclosureText.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloArmedDot.h"
#include "halo/cards/shared/HaloCardText.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/cards/shared/HaloWhoLine.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

HaloParagraph::Style consentViewDisclosureStyle() {
    // The static is built at the first call, when a view is being made and the application object
    // that QFont needs exists; a namespace-level constant would be built too early.
    static const QFont bold = KitFonts::font(12.5, KitFonts::Weight::bold);
    return {HaloChrome::disclosure(), LibraryPalette::contentMuted(), bold, LibraryPalette::contentMuted(),
            4};
}

HaloParagraph::Style consentViewRefusalStyle() {
    static const QFont font = KitFonts::monospacedDigits(11.76, KitFonts::Weight::semibold);
    // The second font and ink repeat the first, since the refusal is set as plain text with
    // nothing to emphasise.
    return {font, LibraryPalette::statusWarnInk(), font, LibraryPalette::statusWarnInk(), 0};
}

}  // namespace

// The who line reads env_.avatars, not the parameter, which has been moved from by then; env_ must
// therefore stay declared before whoLine_. The widgets start without a parent and are taken over
// by the layouts below.
HaloConsentView::HaloConsentView(HaloCardEnvironment environment, QWidget* parent)
    : HaloQuestionCard(std::nullopt, parent),
      env_(std::move(environment)),
      joinedRow_(new QWidget),
      joined_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())),
      title_(new HaloElidedLabel(HaloChrome::title(), LibraryPalette::content())),
      trailing_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())),
      metaRow_(new QWidget),
      attendees_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())),
      platform_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())),
      refusal_(new HaloParagraph(consentViewRefusalStyle())),
      answerRow_(new HaloAnswerRow),
      hint_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentFaint())),
      whoLine_(new HaloWhoLine(env_.avatars)) {
    auto* joinedLayout = new QVBoxLayout(joinedRow_);
    joinedLayout->setContentsMargins(14, 16, 12, 0);
    joinedLayout->addWidget(joined_);
    // The joined line has a row widget of its own, so hiding the row also takes its margins out of
    // the card.
    frame()->top()->addWidget(joinedRow_);

    frame()->header()->addWidget(new HaloArmedDot, 0, Qt::AlignVCenter);
    // The title takes the stretch, while the trailing text is fixed at its size hint and keeps its
    // full width.
    frame()->header()->addWidget(title_, 1, Qt::AlignVCenter);
    trailing_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    frame()->header()->addWidget(trailing_, 0, Qt::AlignVCenter);

    auto* metaLayout = new QHBoxLayout(metaRow_);
    metaLayout->setContentsMargins(0, 0, 0, 0);
    metaLayout->setSpacing(14);
    metaLayout->addWidget(attendees_, 0, Qt::AlignVCenter);
    platform_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    metaLayout->addWidget(platform_, 0, Qt::AlignVCenter);
    metaLayout->addStretch(1);
    frame()->body()->addWidget(metaRow_);

    // The disclosure is the same for each value, so it is filled once here and no member keeps it.
    auto* disclosure = new HaloParagraph(consentViewDisclosureStyle());
    disclosure->setRuns(emphasised(DisclosureText::consentGateMarkdown));
    frame()->body()->addWidget(disclosure);
    frame()->body()->addWidget(refusal_);
    hint_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    answerRow_->addTrailing(hint_);
    frame()->body()->addWidget(answerRow_);
    frame()->body()->addWidget(whoLine_);
}

std::vector<HaloNudgeAnswer> HaloConsentView::answers(const HaloAnswers& answers) {
    // Each callback is copied into its lambda, so the buttons do not depend on the lifetime of the
    // HaloAnswers passed in. New callbacks reach them only through another setValue().
    return {{"Record", HaloButton::Kind::prominent,
             [action = answers.onConsentRecord] { HaloAnswers::call(action); }},
            {"Don't record", HaloButton::Kind::quiet,
             [action = answers.onConsentSkip] { HaloAnswers::call(action); }}};
}

std::optional<std::string> HaloConsentView::schedule(
    const std::optional<HaloConsentContent::Instant>& startsAt,
    const std::optional<HaloConsentContent::Instant>& endsAt, const ZoneCalendar& calendar) {
    return HaloCardText::schedule(startsAt, endsAt, calendar);
}

std::string HaloConsentView::joinedLine(ConferencingPlatform platform) {
    return HaloCardText::joinedLine(platform);
}

std::optional<std::string> HaloConsentView::attendeeLine(
    const std::optional<std::vector<RuzoviredMeeting::Attendee>>& attendees,
    const std::optional<std::string>& userEmail) {
    return HaloCardText::attendeeLine(attendees, userEmail);
}

void HaloConsentView::present(const HaloCardInput& input) {
    if (!input.surface) {
        return;
    }
    // A surface that of() turns down leaves the last value on the card untouched.
    if (auto content = HaloConsentContent::of(*input.surface, env_.calendar)) {
        setValue(std::move(*content), input.answers);
    }
}

void HaloConsentView::setValue(HaloConsentContent content, HaloAnswers answers) {
    // content() dereferences this optional, so it may be called only after a first setValue().
    content_ = std::move(content);
    const auto& c = *content_;
    joinedRow_->setVisible(c.joinedOn.has_value());
    // A hidden label is emptied as well, so no text of the previous value stays behind in it.
    joined_->setText(c.joinedOn ? QString::fromStdString(HaloCardText::joinedLine(*c.joinedOn)) : QString());
    title_->setText(QString::fromStdString(c.title));
    const auto trailing = c.trailingTitle();
    trailing_->setVisible(trailing.has_value());
    trailing_->setText(QString::fromStdString(trailing.value_or("")));
    const auto attendees = c.attendeeLine();
    metaRow_->setVisible(attendees.has_value());
    attendees_->setText(QString::fromStdString(attendees.value_or("")));
    // This is never empty, even on a call; the row's visibility, set from the attendees above, is
    // what hides it.
    platform_->setText(QString::fromStdString(c.platformLabel()));
    refusal_->setVisible(c.refusal.has_value());
    refusal_->setPlainText(c.refusal.value_or(""));
    answerRow_->setAnswers(HaloConsentView::answers(answers));
    hint_->setText(QString::fromStdString(c.hint()));
    // The third field is where the countdown view passes the acknowledgement time; while the
    // question is open there is none.
    whoLine_->setValue(
        {c.workspaceName, c.identity, std::nullopt, c.calendar, HaloAvatar::Style::accent, 18});
    setAccessibleName(QString::fromStdString(c.accessibilityLabel()));
    // This comes after the texts and visibilities have changed, since sizes measured earlier
    // belong to the old value; updateGeometry() then makes the parent layout ask again.
    forgetMeasuredSizes(*this);
    updateGeometry();
}

}  // namespace ruzovired
