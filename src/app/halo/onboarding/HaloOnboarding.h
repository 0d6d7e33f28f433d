#pragma once

#include <optional>
#include <string>
#include <variant>

#include "halo/HaloSignIn.h"
#include "halo/onboarding/OnboardingGrants.h"

namespace ruzovired {

// The onboarding's payload of the Halo surface: the step its card shows. Plain values compared
// memberwise; a done step with no next line differs from one with an empty line.
struct HaloOnboarding {
    class Step {
      public:
        enum class Kind { welcome, signIn, permissions, done };

        static Step welcome() { return Step(Welcome{}); }
        static Step signIn(HaloSignIn signIn) { return Step(std::move(signIn)); }
        static Step permissions(OnboardingGrants grants) { return Step(grants); }
        static Step done(std::optional<std::string> nextLine) { return Step(Done{std::move(nextLine)}); }

        Kind kind() const { return static_cast<Kind>(payload_.index()); }
        // The payload of the matching case; null for any other case.
        const HaloSignIn* signIn() const { return std::get_if<HaloSignIn>(&payload_); }
        const OnboardingGrants* grants() const { return std::get_if<OnboardingGrants>(&payload_); }
        const std::optional<std::string>* nextLine() const;

        bool operator==(const Step&) const = default;

      private:
        struct Welcome {
            bool operator==(const Welcome&) const = default;
        };
        struct Done {
            std::optional<std::string> nextLine;
            bool operator==(const Done&) const = default;
        };
        using Payload = std::variant<Welcome, HaloSignIn, OnboardingGrants, Done>;

        explicit Step(Payload payload) : payload_(std::move(payload)) {}

        Payload payload_;
    };

    Step step = Step::welcome();

    bool operator==(const HaloOnboarding&) const = default;
};

}  // namespace ruzovired
