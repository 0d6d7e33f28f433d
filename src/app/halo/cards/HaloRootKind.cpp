/*
 * Chooses the root view for a surface by visiting its payload, and names kinds through a table
 * indexed by the enumerator's value. Only the recording's choice depends on the stop stage;
 * consents, countdowns and call consents decide by a field they carry.
 */
#include "halo/cards/HaloRootKind.h"

#include <array>

#include "support/Overloaded.h"

namespace ruzovired {

HaloRootKind haloRootKind(const HaloSurface& surface, std::optional<HaloStopStage> stopStage) {
    // There is no catch-all lambda, so a payload type added to the surface does not compile until
    // it is given a kind here.
    return std::visit(
        Overloaded{
            [](const HaloNudge&) { return HaloRootKind::meetingCard; },
            [](const HaloConsent& c) { return c.card ? HaloRootKind::meetingCard : HaloRootKind::consent; },
            [](const HaloCountdown& d) {
                // The countdown looks at the consent inside it. With a card there it shares the
                // meeting card's root, so the panel can update that root in place instead of
                // making a new one.
                return d.consent.card ? HaloRootKind::meetingCard : HaloRootKind::countdown;
            },
            [&](const HaloRecording&) {
                return stopStage ? HaloRootKind::stop : HaloRootKind::recordingHost;
            },
            [](const HaloCallOffer&) { return HaloRootKind::meetingCard; },
            [](const HaloCallConsent& c) {
                return c.fromOffer ? HaloRootKind::meetingCard : HaloRootKind::consent;
            },
            [](const HaloStuckRecording&) { return HaloRootKind::stuck; },
            [](const HaloPermissionPrompt&) { return HaloRootKind::permission; },
            [](const HaloChecklist&) { return HaloRootKind::checklist; },
            [](const HaloClassify&) { return HaloRootKind::classify; },
            [](const HaloSignIn&) { return HaloRootKind::signIn; },
            [](const HaloUpdatedNote&) { return HaloRootKind::updated; },
            [](const HaloOnboarding&) { return HaloRootKind::onboarding; },
            [](const HaloAutoStopNote&) { return HaloRootKind::autoStopNote; },
        },
        surface.payload());
}

const char* haloRootKindName(HaloRootKind kind) {
    // The order must follow HaloRootKind, from sent at 0 to idleMark at 14. The size is fixed at
    // 15, so a name left out would shift those after it and leave a null pointer at the end.
    static constexpr std::array<const char*, 15> names = {
        "sent",      "meeting card",   "consent",    "countdown",  "stop",
        "recording", "stuck",          "permission", "checklist",  "classify",
        "sign-in",   "auto-stop note", "updated",    "onboarding", "idle mark"};
    // at() throws std::out_of_range for a value past the table, where plain indexing would read
    // beyond it.
    return names.at(static_cast<std::size_t>(kind));
}

}  // namespace ruzovired
