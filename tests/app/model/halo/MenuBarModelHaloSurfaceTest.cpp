/*
 * Exercises a full model to see which halo surface assignments are logged, what an observer of the
 * surface receives, and how a pending classify card is brought onto the panel or taken off it. The
 * fixture builds the model and attaches a recording log before a test assigns anything; shown()
 * then cuts the log down to the haloSurfaceShown events, so whole sequences of kind and reason can
 * be compared. Surfaces go in through setHaloSurface, or through showHaloSurface when a reason is
 * given, and results are read from the log, the observer's callback or haloSurface().
 */
#include "app/model/ModelTestFixture.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/RecordingEventLog.h"
#include "halo/HaloModel.h"

namespace ruzovired::testing {
namespace {

using SurfaceReason = LogEvent::HaloSurfaceReason;
using SurfaceKind = LogEvent::HaloSurfaceKind;

HaloConsent modelSurfaceConsent() {
    HaloConsent consent;
    consent.meetingExternalId = "m-1";
    consent.title = "Standup";
    return consent;
}

class MenuBarModelHaloSurface : public ModelTestFixture {
  protected:
    // The initialiser of events has already run when this body starts, although the member is
    // declared further down, so the relay is given a live log.
    MenuBarModelHaloSurface() { build().eventLog()->attach(events); }
    std::vector<LogEvent> shown() const {
        std::vector<LogEvent> lines;
        for (const auto& event : events->events()) {
            if (event.kind() == "haloSurfaceShown")
                lines.push_back(event);
        }
        return lines;
    }
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
};

TEST_F(MenuBarModelHaloSurface, ATickingCountdownIsRecordedOnceAfterItsConsent) {
    model->setHaloSurface(HaloSurface(modelSurfaceConsent()));
    model->setHaloSurface(HaloSurface(HaloCountdown{modelSurfaceConsent(), 5, {}}));
    // Only the remaining seconds change here, from 5 to 4. The kind stays countdown, so three
    // assignments leave two events.
    model->setHaloSurface(HaloSurface(HaloCountdown{modelSurfaceConsent(), 4, {}}));
    EXPECT_EQ(shown(), (std::vector<LogEvent>{
                           LogEvent::haloSurfaceShown(SurfaceKind::consent, SurfaceReason::card),
                           LogEvent::haloSurfaceShown(SurfaceKind::countdown, SurfaceReason::card)}));
}

TEST_F(MenuBarModelHaloSurface, AGivenReasonNeverReachesALaterPlainAssignment) {
    model->showHaloSurface(HaloSurface(modelSurfaceConsent()), SurfaceReason::gate);
    model->setHaloSurface(HaloSurface(HaloUpdatedNote{"2.4.0", {}}));
    // Clearing the surface logs nothing, but it makes the consent assigned next count as newly
    // shown. Four assignments therefore give three events, and the last one carries card instead
    // of the gate reason passed at the start.
    model->setHaloSurface(std::nullopt);
    model->setHaloSurface(HaloSurface(modelSurfaceConsent()));
    EXPECT_EQ(shown(),
              (std::vector<LogEvent>{LogEvent::haloSurfaceShown(SurfaceKind::consent, SurfaceReason::gate),
                                     LogEvent::haloSurfaceShown(SurfaceKind::updated, SurfaceReason::poll),
                                     LogEvent::haloSurfaceShown(SurfaceKind::consent, SurfaceReason::card)}));
}

TEST_F(MenuBarModelHaloSurface, ThePanelSeesTheCurrentSurfaceAtOnceThenEveryShownOneUntilItsContextGoes) {
    model->setHaloSurface(HaloSurface(modelSurfaceConsent()));
    HaloModel& halo = model->halo();
    std::vector<std::optional<HaloSurface>> seen;
    // Declared after seen, so it is destroyed first even when the ASSERT below leaves the test
    // early; the callback holds a reference to seen.
    auto context = std::make_unique<QObject>();
    halo.observeHaloSurface(context.get(),
                            [&seen](const std::optional<HaloSurface>& surface) { seen.push_back(surface); });
    // Nothing was assigned since the observer registered, so this single entry comes from the
    // registration itself.
    ASSERT_EQ(seen, (std::vector<std::optional<HaloSurface>>{HaloSurface(modelSurfaceConsent())}));

    model->showHaloSurface(HaloSurface(HaloRecording{}), SurfaceReason::card);
    EXPECT_EQ(seen, (std::vector<std::optional<HaloSurface>>{HaloSurface(modelSurfaceConsent()),
                                                             HaloSurface(HaloRecording{})}));
    EXPECT_EQ(halo.haloSurface(), HaloSurface(HaloRecording{}));

    // Destroying the context ends the observation. The clearing that follows does change the
    // surface and would otherwise add a third entry.
    context.reset();
    model->setHaloSurface(std::nullopt);
    EXPECT_EQ(seen.size(), 2u) << "no call once the context is gone";
}

// The aliasing constructor shares ownership with the holder, so the string stays alive and no
// ClassifyCard destructor runs. The pointer does not lead to a real card: compare it, but do not
// dereference it.
std::shared_ptr<ClassifyCard> modelSurfaceCard(const std::shared_ptr<std::string>& holder) {
    // Only the card's identity matters to the surface.
    return std::shared_ptr<ClassifyCard>(holder, reinterpret_cast<ClassifyCard*>(holder.get()));
}

TEST_F(MenuBarModelHaloSurface, AWaitingClassifyCardReplacesWhatShowsAndClearingItRemovesOnlyThatCard) {
    const auto holder = std::make_shared<std::string>("card");
    const auto card = modelSurfaceCard(holder);
    const HaloSurface nudge(HaloNudge{});
    const HaloSurface stuck(
        HaloStuckRecording{LibraryRow{*Uuid::parse("5E4D3C2B-1A09-4F8E-8D7C-6B5A49382716")}, 1});
    const struct {
        const char* name;
        std::optional<HaloSurface> shown;
        std::shared_ptr<ClassifyCard> pending;
        std::optional<HaloSurface> after;
    } cases[] = {
        {"a card waits while a nudge shows", nudge, card, HaloSurface(HaloClassify{card})},
        {"the same card shows already", HaloSurface(HaloClassify{card}), card,
         HaloSurface(HaloClassify{card})},
        {"no card while its surface shows", HaloSurface(HaloClassify{card}), nullptr, std::nullopt},
        {"no card while a stuck card shows", stuck, nullptr, stuck},
    };
    for (const auto& c : cases) {
        // One model serves all four cases, so both the surface and the pending card are set each
        // time to overwrite what the previous case left.
        model->setHaloSurface(c.shown);
        model->setPendingClassification(c.pending);
        // Counted after the setup, because assigning the starting surface may log an event of its
        // own.
        const auto before = shown().size();
        model->halo().syncHaloClassify();
        EXPECT_EQ(model->haloSurface(), c.after) << c.name;
        // Holds for the second and fourth cases, where the sync must leave the surface as it is
        // and so add no event.
        if (c.shown == c.after) {
            EXPECT_EQ(shown().size(), before) << c.name << ": nothing shown anew";
        }
    }
}

}  // namespace
}  // namespace ruzovired::testing
