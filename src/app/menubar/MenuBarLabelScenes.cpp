/*
 * Makes two sample labels and wraps each in a surface whose widget is built only when the
 * surface's closure is called. The label before a meeting is decided from made-up facts by the
 * status item's full rules, while the one after an automatic stop joins a state and a ready-made
 * text. The labels themselves are decided as soon as `surfaces` is called.
 */
#include "menubar/MenuBarLabelScenes.h"

#include <chrono>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QWidget>

#include "menubar/MenuBarStatusLabel.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired::MenuBarLabelScenes {

namespace {

using LabelSceneInstant = std::chrono::system_clock::time_point;

constexpr double labelSceneWidth = 320;
constexpr const char* labelSceneTitle = "Lindqvist Food \u2014 pricing review";

LabelSceneInstant labelSceneAt(std::int64_t seconds) {
    return LabelSceneInstant(std::chrono::seconds(seconds));
}

// The meeting's start; the scene's instant is 50 s before it.
const LabelSceneInstant premeetingStart = labelSceneAt(1'753'795'800);
// 3,660 s after the sample meeting's start, which is one minute past its planned end.
const LabelSceneInstant autoStopInstant = labelSceneAt(1'753'799'460);

// The label padded 8 points left and right and 4 top and bottom, centred in a row with 12 points
// above and below.
std::unique_ptr<QWidget> labelSceneView(const StatusItemLabel& label) {
    auto scene = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(scene.get());
    row->setContentsMargins(0, 12, 0, 12);
    row->addStretch();
    // Each widget gets a parent inside the scene, so the returned pointer owns the whole tree.
    auto* padded = new QWidget(scene.get());
    auto* padding = new QHBoxLayout(padded);
    padding->setContentsMargins(8, 4, 8, 4);
    auto* view = new MenuBarStatusLabel(padded);
    view->setLabel(label.state, std::nullopt, label.upcoming);
    // As wide as the row lets it be: the title is cut only when the whole line does not fit.
    view->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Read after the label is set, so that the hint can take its content into account.
    view->setFixedHeight(view->sizeHint().height());
    padding->addWidget(view);
    row->addWidget(padded);
    row->addStretch();
    return scene;
}

Snapshot::Surface labelSceneSurface(std::string name, StatusItemLabel label) {
    const bool ticks = label.upcoming && label.upcoming->ticksEverySecond;
    return Snapshot::Surface{std::move(name),
                             [label] { return labelSceneView(label); },
                             labelSceneWidth,
                             {"surface kind: the status item's hosted label (StatusItemController)",
                              std::string("ticks every second: ") + (ticks ? "true" : "false")},
                             {}};
}

}  // namespace

StatusItemLabel premeetingLabel() {
    UpcomingMeetingRow row;
    row.meetingExternalId = "nw";
    row.title = labelSceneTitle;
    row.startsAt = premeetingStart;
    row.endsAt = premeetingStart + std::chrono::hours(1);
    StatusItemLabel::Facts facts;
    facts.state = MenuBarState::armed;
    facts.rows = std::vector<UpcomingMeetingRow>{row};
    facts.meetingNow = premeetingStart - std::chrono::seconds(50);
    // Both clocks agree here, as if there were no skew between them.
    facts.plainNow = facts.meetingNow;
    // A fixed zone keeps the machine's own zone out of the decision; it is looked up once.
    static const ZoneCalendar utc = *ZoneCalendar::named("UTC");
    return StatusItemLabel::decide(facts, utc);
}

StatusItemLabel autoStopLabel() {
    return StatusItemLabel{
        MenuBarState::idle,
        StatusItemLabel::autoStopLabel(autoStopInstant + std::chrono::seconds(7), autoStopInstant)};
}

// The order matters to callers: the moment scenes take the first entry as the label before a
// meeting and the last as the one after a stop.
std::vector<Snapshot::Surface> surfaces() {
    return {labelSceneSurface("premeeting-menubar-label", premeetingLabel()),
            labelSceneSurface("autostop-menubar-label", autoStopLabel())};
}

}  // namespace ruzovired::MenuBarLabelScenes
