#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "halo/onboarding/HaloOnboarding.h"

namespace ruzovired {

class HaloDelayScheduler;

// Where the first-run onboarding stands: its stage (none while it is not running), the one-shot
// timer of its done step and what runs when it ends. Owned by the first run's flow, which alone
// moves the stage; main thread only. `openMenu` must not open the menu inside the call: it only asks for
// it on a later turn.
class HaloOnboardingFlow {
  public:
    // The stage machine's states; the done stage carries the line about the next meeting.
    struct Stage {
        using Kind = HaloOnboarding::Step::Kind;

        Kind kind = Kind::welcome;
        std::optional<std::string> nextLine;

        static Stage welcome() { return {Kind::welcome, std::nullopt}; }
        static Stage signIn() { return {Kind::signIn, std::nullopt}; }
        static Stage permissions() { return {Kind::permissions, std::nullopt}; }
        static Stage done(std::optional<std::string> nextLine) { return {Kind::done, std::move(nextLine)}; }

        bool operator==(const Stage&) const = default;
    };

    explicit HaloOnboardingFlow(std::shared_ptr<HaloDelayScheduler> doneDwell);

    std::optional<Stage> stage;
    std::shared_ptr<HaloDelayScheduler> doneDwell;
    std::function<void()> openMenu = [] {};

    bool isAt(Stage::Kind kind) const { return stage && stage->kind == kind; }
};

}  // namespace ruzovired
