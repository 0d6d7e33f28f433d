/*
 * Builds a real updater whose surroundings the test controls and records what comes out of it. A
 * test sets the fields first, since make() copies them into the setup and starts the updater; only
 * the wall clock is read afresh later. From then on settle() or advance() runs the queued work,
 * and the callbacks fill the windows, quit requests and cycles that the test checks. Those
 * callbacks hold a pointer to the harness, so it must stay in place for as long as the updater may
 * call them.
 */
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/doubles/ModelFakes.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "support/doubles/ManualExecutor.h"
#include "updates/UpdateFeed.h"
#include "updates/Updater.h"
#include "updates/doubles/ScriptedUpdateSource.h"

namespace ruzovired::testing {

// One updater on hand-run executors and timers, a wall clock the test moves, in-memory preferences
// and a recording of what it showed and asked for. `settle` runs the worker's and the main
// thread's work until none is left.
class UpdaterHarness {
  public:
    using CheckKind = Updater::CheckKind;
    struct Cycle {
        CheckKind kind;
        // Empty when the cycle ended without an error.
        std::optional<int> refusalCode;
        bool operator==(const Cycle&) const = default;
    };

    ManualExecutor main;
    std::shared_ptr<ManualExecutor> worker = std::make_shared<ManualExecutor>();
    ManualScheduleAfter timers;
    std::chrono::system_clock::time_point wall =
        std::chrono::sys_days(std::chrono::year(2026) / 12 / 14) + std::chrono::hours(9);
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<ScriptedUpdateSource> scripted = std::make_shared<ScriptedUpdateSource>();
    // Must stay declared after `scripted`: members initialize in declaration order, and this one
    // copies that pointer.
    std::shared_ptr<UpdateSource> source = scripted;
    std::optional<FolderInstall> installation;
    bool automaticChecks = true;
    // The executors the updater uses; the hand-run ones unless a test gives the application's own.
    Executor* mainExecutor = &main;
    // settle() drains `main` and `worker` by name, so work on an executor put here instead must be
    // run by the test.
    std::shared_ptr<Executor> workerExecutor = worker;

    std::vector<UpdateWindowContent> windows;
    UpdateWindowActions lastActions;
    int quitRequests = 0;
    std::vector<Cycle> cycles;

    std::shared_ptr<Updater> make() {
        UpdaterSetup setup;
        setup.source = source;
        setup.installation = installation;
        setup.bundleIdentifier = "ai.brenvale.ruzovired";
        setup.runningDisplay = "0.4.2 (4002)";
        setup.automaticChecks = automaticChecks;
        setup.defaults = defaults;
        setup.mainExecutor = mainExecutor;
        setup.worker = workerExecutor;
        setup.scheduleAfter = timers.schedule();
        setup.now = [this] { return wall; };
        setup.showWindow = [this](const UpdateWindowContent& content, UpdateWindowActions actions) {
            windows.push_back(content);
            // Each window replaces the actions of the one before, while `windows` keeps them all.
            lastActions = std::move(actions);
        };
        setup.requestQuit = [this] { ++quitRequests; };
        auto updater = Updater::create(std::move(setup));
        // Set before the start, so that a cycle reported during startUpdater() is recorded too.
        updater->setCycleObserver([this](CheckKind kind, const std::optional<UpdaterError>& refusal) {
            cycles.push_back({kind, refusal ? std::optional<int>(refusal->code()) : std::nullopt});
        });
        updater->startUpdater();
        return updater;
    }

    void settle() {
        // Work on one executor may queue more on the other, so this ends only after a pass in
        // which both ran nothing.
        while (worker->drain() + main.drain() > 0) {
        }
    }

    // Moves the wall clock and the timers together, then lets what they started run.
    void advance(double seconds) {
        // The wall moves first: in advance(60), a timer due after 10 seconds already reads the
        // time 60 seconds on.
        wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds));
        timers.advance(seconds);
        settle();
    }

    static UpdateCheckOutcome found(std::string build, std::string version = "0.5.0") {
        // Built before `build` is moved from below; "4003" gives an archive named 4003.tar.gz. The
        // text must leave the address parsable, as the result is dereferenced unchecked.
        UpdateArchive archive{UpdateFeed::runningMachine(),
                              *Url::parse("https://updates.example.com/" + build + ".tar.gz"),
                              10,
                              {}};
        return {UpdateCheckOutcome::Found{
            UpdateCandidate{std::move(build), std::move(version), std::move(archive)}}};
    }
    static UpdateCheckOutcome notFound() { return {UpdateCheckOutcome::NotFound{}}; }
    static UpdateCheckOutcome failed() { return {UpdateCheckOutcome::Failed{"unreachable"}}; }
};

}  // namespace ruzovired::testing
