/*
 * Fills the brief area of the meeting card with one of four bodies: loading bars, the stored
 * brief, a first-meeting sentence or nothing. body() makes the choice from the content alone;
 * setValue() keeps it in body_, then shows and fills the widgets to match. The widgets are created
 * once, and later values change only their visibility, texts and actions, so one instance can go
 * from any body to any other.
 */
#include "halo/cards/meeting/HaloMeetingBrief.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "halo/cards/meeting/HaloFaceButton.h"
#include "halo/cards/meeting/HaloMeetingCardFonts.h"
#include "halo/cards/shared/HaloCardText.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloOpenChip.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

// Three still bars in the placeholder colour where the brief will be: 94, 82 and 55 % of the width, 9 px
// high, 12 apart, with 6 px above and below.
class HaloBriefSkeleton : public QWidget {
  public:
    HaloBriefSkeleton() {
        // The 51 is 3 * 9 + 2 * 12, three bars and the two gaps between them, and must change
        // together with the steps in paintEvent().
        setFixedHeight(6 + 51 + 6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        namespace P = LibraryPalette;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The bars start at 6, 27 and 48; the last one ends at 57, which leaves 6 px of the 63
        // below it.
        double y = 6;
        for (const double share : {0.94, 0.82, 0.55}) {
            const QRectF bar(0, y, width() * share, 9);
            painter.fillPath(KitShapes::roundedRect(bar, 5), P::placeholder().resolved(this));
            y += 9 + 12;
        }
    }
};

}  // namespace

HaloMeetingBrief::HaloMeetingBrief(QWidget* parent)
    : HaloMeetingFaceFrame(parent),
      skeleton_(new HaloBriefSkeleton),
      paragraph_(new HaloParagraph(HaloMeetingCardFonts::paragraphStyle())),
      foot_(new QWidget),
      chip_(new HaloOpenChip(QString(), {}, 0)),
      calendarName_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())),
      openInOrvik_(new HaloFaceButton(QStringLiteral("Open in Orvik"), HaloFaceButton::Look::plain,
                                      KitFonts::monospacedDigits(11.76, KitFonts::Weight::semibold),
                                      LibraryPalette::content())),
      attendees_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())) {
    auto* foot = new QHBoxLayout(foot_);
    foot->setContentsMargins(0, 10, 0, 0);
    foot->setSpacing(10);
    foot->addWidget(chip_, 0, Qt::AlignVCenter);
    foot->addWidget(calendarName_, 1, Qt::AlignVCenter);
    // When the calendar name is hidden, this spacer takes the spare width and keeps the button at
    // the right end.
    foot->addStretch(0);
    foot->addWidget(openInOrvik_, 0, Qt::AlignVCenter);
    content()->addWidget(skeleton_);
    content()->addWidget(paragraph_);
    content()->addWidget(foot_);
    // The row exists for the 10 px above the label. setValue() hides it through the label's
    // parentWidget(), so the label must stay its direct child.
    auto* attendeeRow = new QWidget;
    auto* attendeeLayout = new QVBoxLayout(attendeeRow);
    attendeeLayout->setContentsMargins(0, 10, 0, 0);
    attendeeLayout->addWidget(attendees_);
    content()->addWidget(attendeeRow);
}

// The tests run in order of precedence: loading wins even when a brief is already there, and a
// brief wins over the first-meeting sentence. The brief is tested for presence, not for text, so
// an empty one still counts.
HaloMeetingBrief::Body HaloMeetingBrief::body(const HaloMeetingCardContent& content) {
    if (content.briefLoading) {
        return Body::loading;
    }
    if (content.nudge.lastTimeBrief) {
        return Body::brief;
    }
    if (HaloCardText::attendeeLine(content.nudge.attendees, content.nudge.userEmail)) {
        return Body::firstMeeting;
    }
    return Body::none;
}

void HaloMeetingBrief::setValue(const HaloMeetingCardContent& content, const HaloAnswers& answers) {
    const auto& nudge = content.nudge;
    body_ = body(content);
    skeleton_->setVisible(body_ == Body::loading);
    // Two bodies share this paragraph, and the branches below replace its text for whichever
    // applies.
    paragraph_->setVisible(body_ == Body::brief || body_ == Body::firstMeeting);
    foot_->setVisible(body_ == Body::brief);
    attendees_->parentWidget()->setVisible(body_ == Body::firstMeeting);
    if (body_ == Body::brief) {
        // The stored brief is shown as typed: its marks are text.
        paragraph_->setPlainText(*nudge.lastTimeBrief);
    } else if (body_ == Body::firstMeeting) {
        const auto sentence =
            HaloMeetingCardTexts::firstMeetingSentence(nudge.attendees, nudge.userEmail, nudge.companyName);
        // The flag marks emphasis, which only the person's name gets; without a person the lead
        // and the tail follow each other directly.
        EmphasisedText runs{{sentence.lead, false}};
        if (sentence.person) {
            runs.push_back({*sentence.person, true});
        }
        runs.push_back({sentence.tail, false});
        paragraph_->setRuns(std::move(runs));
        // body() has already found a line for these same arguments, so the empty fallback only
        // spares an unchecked dereference.
        attendees_->setText(QString::fromStdString(
            HaloCardText::attendeeLine(nudge.attendees, nudge.userEmail).value_or("")));
    }
    // The foot's parts are set for each body, although the foot itself shows only under a brief; a
    // hidden parent keeps them off screen.
    chip_->setVisible(nudge.openCount >= 1);
    chip_->setText(HaloOpenChip::countText(nudge.openCount));
    // The actions are set afresh with each value, so a click runs the callback that came with the
    // latest one.
    chip_->setAction([action = answers.onOpenChecklist] { HaloAnswers::call(action); });
    chip_->updateGeometry();
    calendarName_->setVisible(nudge.calendarName.has_value());
    calendarName_->setText(QString::fromStdString(nudge.calendarName.value_or("")));
    openInOrvik_->setVisible(nudge.openPath.has_value());
    openInOrvik_->setAction([action = answers.onOpenInOrvik] { HaloAnswers::call(action); });
}

}  // namespace ruzovired
