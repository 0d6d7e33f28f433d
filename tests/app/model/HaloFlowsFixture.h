#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/model/RecordingFlowsFixture.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/RecordingEventLog.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "meetings/calls/UnplannedCallDetector.h"
#include "model/ModelFlowMap.h"
#include "model/halo/UnplannedCalls.h"
#include "model/notices/DesktopNotices.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired::testing {

// The application's flows as the Halo reaches them: every surface shown is kept in order, the
// reminder hooks record what they place and remove, and a poll is read at the fixture's clock.
class HaloFlowsFixture : public RecordingFlowsFixture {
  protected:
    HaloFlowsFixture() {
        makeUnplannedCallDetector = [this](UnplannedCallDetector::Hooks hooks) {
            return std::make_shared<UnplannedCallDetector>(callSource, callClock, callTicker,
                                                           std::move(hooks));
        };
    }

    MenuBarModel& buildHalo(bool paired = true) {
        auto& built = buildFlows(paired);
        built.eventLog()->attach(events);
        QObject::connect(&built, &MenuBarModel::haloSurfaceChanged, &built,
                         [this] { surfaces.push_back(model->haloSurface()); });
        return built;
    }

    // Installs reminder hooks that note "place <id>: <lines>" and "remove <id>".
    void recordReminders() {
        NotificationHooks hooks;
        hooks.placePreMeetingReminder = [this](const std::string& id, const std::vector<std::string>& lines) {
            std::string text = "place " + id + ":";
            for (const auto& line : lines)
                text += " [" + line + "]";
            reminderCalls.push_back(text);
        };
        hooks.removePreMeetingReminder = [this](const std::string& id) {
            reminderCalls.push_back("remove " + id);
        };
        model->flowMap().desktopNotices().start(hooks);
        settle();
    }

    std::vector<LogEvent> shownEvents() const {
        std::vector<LogEvent> lines;
        for (const auto& event : events->events()) {
            if (event.kind() == "haloSurfaceShown")
                lines.push_back(event);
        }
        return lines;
    }

    std::optional<LogEvent::HaloSurfaceKind> shownKind() const {
        const auto surface = model->haloSurface();
        return surface ? std::optional(surface->logKind()) : std::nullopt;
    }

    template <class T>
    const T* shownAs() const {
        current_ = model->haloSurface();
        return current_ ? current_->get<T>() : nullptr;
    }

    // Moves the clock and lets the pre-roll's repeating timer tick, then runs what it posted.
    void tickPreRoll(double seconds = 1) {
        advanceClock(seconds);
        repeatingTimers.advance(seconds);
        settle();
    }

    // Starts the model's call detection over that source, ticked by hand on `callClock`.
    void startCallDetection(std::shared_ptr<AudioProcessActivitySource> source) {
        callSource = std::move(source);
        model->flowMap().unplannedCalls().startDetection();
    }
    void callTickAt(double t) {
        callClock->setT(t);
        callTicker->fire();
    }

    std::shared_ptr<AudioProcessActivitySource> callSource;
    std::shared_ptr<ManualCaptureClock> callClock = std::make_shared<ManualCaptureClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> callTicker = std::make_shared<ManualHealthTickScheduler>();
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
    std::vector<std::optional<HaloSurface>> surfaces;
    std::vector<std::string> reminderCalls;

  private:
    mutable std::optional<HaloSurface> current_;
};

}  // namespace ruzovired::testing
