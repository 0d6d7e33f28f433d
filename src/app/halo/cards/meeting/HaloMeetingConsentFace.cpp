/*
 * Builds the consent question as a stack of rows and fills it for one of two cases, a meeting or a
 * call. The constructor makes every row once; setConsent and setCallConsent then only change texts
 * and show or hide rows, so one instance can switch between the cases. Both hand the refusal, the
 * button actions and the footnote to setShared, then fill the who line and set the accessible
 * name. The spoken labels come from static functions that depend on their argument alone.
 */
#include "halo/cards/meeting/HaloMeetingConsentFace.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "consent/DisclosureText.h"
#include "halo/cards/meeting/HaloFaceButton.h"
#include "halo/cards/meeting/HaloMeetingCardFonts.h"
#include "halo/cards/shared/Emphasis.h"
#include "halo/cards/shared/HaloCardText.h"
#include "halo/cards/shared/HaloDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloWhoLine.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

// A row holding one widget with space below it, so the space goes when the widget does.
QWidget* consentFaceSpaced(QWidget* inner, int below, int above = 0) {
    // The layout takes the inner widget as a child of the row, so hiding the row hides the widget
    // together with its margins. Hiding only the inner widget would leave the gap behind.
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, above, 0, below);
    layout->setSpacing(0);
    layout->addWidget(inner);
    return row;
}

// The comma goes in only once there is text before it: "A" and "B" give "A, B", a single part
// stays as it is, and no parts give an empty string.
std::string consentFaceJoined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

HaloParagraph::Style consentFaceRefusalStyle() {
    // Built on the first call and then shared, so the font is not made during static
    // initialisation, before the application object exists.
    static const QFont font = KitFonts::monospacedDigits(11.76, KitFonts::Weight::semibold);
    return {font, LibraryPalette::statusWarnInk(), font, LibraryPalette::statusWarnInk(), 0};
}

// The signed-in user, whom the attendee line counts as "+ you".
std::optional<std::string> consentUserEmail(const HaloConsent& consent) {
    return consent.identity ? consent.identity->email : std::nullopt;
}

}  // namespace

// The child widgets start without a parent and get one when a layout that belongs to a widget
// takes them. The three row pointers are not in the initialiser list; they are set in the body,
// before anything can show or hide them.
HaloMeetingConsentFace::HaloMeetingConsentFace(AvatarImageCache* avatars, QWidget* parent)
    : HaloMeetingFaceFrame(parent),
      joined_(new HaloElidedLabel(HaloMeetingCardFonts::joinedFont(), LibraryPalette::statusOkInk())),
      attendees_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())),
      disclosure_(new HaloParagraph(HaloMeetingCardFonts::paragraphStyle())),
      refusal_(new HaloParagraph(consentFaceRefusalStyle())),
      record_(new HaloFaceButton(QStringLiteral("Record"), HaloFaceButton::Look::bordered,
                                 HaloMeetingCardFonts::actionFont(), LibraryPalette::content())),
      dontRecord_(new HaloFaceButton(QStringLiteral("Don't record"), HaloFaceButton::Look::hoverFill,
                                     HaloMeetingCardFonts::actionFont(), LibraryPalette::contentMuted())),
      footnote_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentFaint())),
      whoLine_(new HaloWhoLine(avatars)) {
    auto* joined = new QWidget;
    auto* joinedLayout = new QHBoxLayout(joined);
    joinedLayout->setContentsMargins(0, 0, 0, 0);
    joinedLayout->setSpacing(6);
    auto* dot = new HaloDot(LibraryPalette::statusOk());
    dot->setFixedSize(7, 7);
    joinedLayout->addWidget(dot, 0, Qt::AlignVCenter);
    joinedLayout->addWidget(joined_, 1, Qt::AlignVCenter);
    joinedRow_ = consentFaceSpaced(joined, 8);
    attendeeRow_ = consentFaceSpaced(attendees_, 8);
    // The disclosure is set once here, as neither setter changes it.
    disclosure_->setRuns(emphasised(DisclosureText::consentGateMarkdown));
    refusalRow_ = consentFaceSpaced(refusal_, 8);

    auto* actions = new QWidget;
    auto* actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->setSpacing(8);
    actionLayout->addWidget(record_, 0, Qt::AlignVCenter);
    actionLayout->addWidget(dontRecord_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the two buttons at the start and pushes the
    // footnote to the end.
    actionLayout->addStretch(1);
    footnote_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actionLayout->addWidget(footnote_, 0, Qt::AlignVCenter);

    content()->addWidget(joinedRow_);
    content()->addWidget(attendeeRow_);
    content()->addWidget(consentFaceSpaced(disclosure_, 12));
    content()->addWidget(refusalRow_);
    content()->addWidget(actions);
    // The who line has its 12 px above it rather than below, since the frame's own bottom margin
    // follows.
    content()->addWidget(consentFaceSpaced(whoLine_, 0, 12));
}

// The parts follow the order of the rows on screen: joined, attendees, disclosure, refusal. A part
// without a value is left out, so no stray comma is spoken.
std::string HaloMeetingConsentFace::consentLabel(const HaloConsent& consent) {
    std::vector<std::string> parts;
    if (consent.joinedOn) {
        parts.push_back(HaloCardText::joinedLine(*consent.joinedOn));
    }
    if (auto line = HaloCardText::attendeeLine(consent.attendees, consentUserEmail(consent))) {
        parts.push_back(std::move(*line));
    }
    parts.emplace_back(*DisclosureText::text(3));
    if (consent.refusal) {
        parts.push_back(*consent.refusal);
    }
    return consentFaceJoined(parts);
}

// The disclosure is there in each case, so the label is the disclosure alone or the disclosure, a
// comma and the refusal.
std::string HaloMeetingConsentFace::callConsentLabel(const HaloCallConsent& call) {
    std::vector<std::string> parts{std::string(*DisclosureText::text(3))};
    if (call.refusal) {
        parts.push_back(*call.refusal);
    }
    return consentFaceJoined(parts);
}

void HaloMeetingConsentFace::setConsent(const HaloConsent& consent, const ZoneCalendar& calendar,
                                        const HaloAnswers& answers) {
    // A hidden row keeps its old text; the text is written again whenever the row is shown.
    joinedRow_->setVisible(consent.joinedOn.has_value());
    if (consent.joinedOn) {
        joined_->setText(QString::fromStdString(HaloCardText::joinedLine(*consent.joinedOn)));
    }
    const auto attendees = HaloCardText::attendeeLine(consent.attendees, consentUserEmail(consent));
    attendeeRow_->setVisible(attendees.has_value());
    attendees_->setText(QString::fromStdString(attendees.value_or("")));
    setShared(consent.refusal, answers, "Esc closes");
    whoLine_->setValue(
        {consent.workspaceName, consent.identity, std::nullopt, calendar, HaloAvatar::Style::neutral, 20});
    setAccessibleName(QString::fromStdString(consentLabel(consent)));
}

void HaloMeetingConsentFace::setCallConsent(const HaloCallConsent& call, const ZoneCalendar& calendar,
                                            const HaloAnswers& answers) {
    // These rows may still be showing from an earlier setConsent, so they are hidden explicitly.
    joinedRow_->setVisible(false);
    attendeeRow_->setVisible(false);
    setShared(call.refusal, answers, "Match it to a meeting later");
    whoLine_->setValue(
        {call.workspaceName, call.identity, std::nullopt, calendar, HaloAvatar::Style::neutral, 20});
    setAccessibleName(QString::fromStdString(callConsentLabel(call)));
}

void HaloMeetingConsentFace::setShared(const std::optional<std::string>& refusal, const HaloAnswers& answers,
                                       const char* footnote) {
    refusalRow_->setVisible(refusal.has_value());
    refusal_->setPlainText(refusal.value_or(""));
    footnote_->setText(QString::fromUtf8(footnote));
    // The footnote has a fixed size policy, so its width comes from its size hint; the layout has
    // to ask again after the text changes.
    footnote_->updateGeometry();
    // Each button keeps its own copy of the callback, because the answers are passed by reference
    // and may be gone by the time of the click. Calling setShared again replaces both actions.
    record_->setAction([action = answers.onConsentRecord] { HaloAnswers::call(action); });
    dontRecord_->setAction([action = answers.onConsentSkip] { HaloAnswers::call(action); });
}

}  // namespace ruzovired
