/*
 * Turns a surface into the texts of the consent question. of() picks the source: a HaloConsent
 * without a card becomes a meeting, and a HaloCallConsent that did not come from an offer goes
 * through call(). The variant set there decides what the text methods return, and
 * accessibilityLabel() joins their results into one spoken line.
 */
#include "halo/cards/meeting/HaloConsentContent.h"

#include "consent/DisclosureText.h"
#include "halo/HaloSurface.h"
#include "halo/cards/shared/HaloCardText.h"
#include "halo/cards/shared/HaloWho.h"
#include "library/LibraryFormat.h"

namespace ruzovired {

HaloConsentContent HaloConsentContent::call(std::optional<ConferencingPlatform> platform, Instant detectedAt,
                                            std::optional<std::string> workspaceName,
                                            std::optional<RuzoviredIdentity> identity, ZoneCalendar calendar,
                                            std::optional<std::string> refusal) {
    // The meeting fields stay empty, platform among them: a call's platform lives in the variant,
    // where trailingTitle() reads it.
    return {.title = "Call \u00B7 " + LibraryFormat::dayAndTime(detectedAt, calendar),
            .workspaceName = std::move(workspaceName),
            .identity = std::move(identity),
            .calendar = calendar,
            .variant = Variant::call(platform),
            .refusal = std::move(refusal)};
}

std::optional<HaloConsentContent> HaloConsentContent::of(const HaloSurface& surface, ZoneCalendar calendar) {
    if (const auto* consent = surface.get<HaloConsent>(); consent && !consent->card) {
        // variant is not named here and so keeps its default, which means a meeting.
        return HaloConsentContent{.title = consent->title,
                                  .startsAt = consent->startsAt,
                                  .endsAt = consent->endsAt,
                                  .attendees = consent->attendees,
                                  .workspaceName = consent->workspaceName,
                                  .identity = consent->identity,
                                  .platform = consent->platform,
                                  .calendar = calendar,
                                  .refusal = consent->refusal,
                                  .joinedOn = consent->joinedOn};
    }
    if (const auto* call = surface.get<HaloCallConsent>(); call && !call->fromOffer) {
        return HaloConsentContent::call(call->platform, call->detectedAt, call->workspaceName, call->identity,
                                        calendar, call->refusal);
    }
    return std::nullopt;
}

std::optional<std::string> HaloConsentContent::trailingTitle() const {
    if (variant.isCall) {
        return variant.callPlatform ? std::optional(HaloCardText::platformName(*variant.callPlatform))
                                    : std::nullopt;
    }
    return HaloCardText::schedule(startsAt, endsAt, calendar);
}

std::optional<std::string> HaloConsentContent::attendeeLine() const {
    // A call returns nothing even if attendees were filled in, which also keeps platformLabel()
    // out of the spoken label and hides the view's meta row.
    return variant.isCall ? std::nullopt
                          : HaloCardText::attendeeLine(attendees, identity ? identity->email : std::nullopt);
}

std::string HaloConsentContent::platformLabel() const {
    return platform ? HaloCardText::platformName(*platform) : "Video call";
}

std::string HaloConsentContent::hint() const {
    return variant.isCall ? "Match it to a meeting later" : "Esc closes";
}

std::string HaloConsentContent::accessibilityLabel() const {
    std::vector<std::string> parts;
    if (joinedOn) {
        parts.push_back(HaloCardText::joinedLine(*joinedOn));
    }
    parts.push_back(title);
    if (auto trailing = trailingTitle()) {
        parts.push_back(std::move(*trailing));
    }
    // This local hides the member of the same name. The platform is spoken only after an attendee
    // line, just as the two share one row on screen.
    if (auto attendees = attendeeLine()) {
        parts.push_back(std::move(*attendees));
        parts.push_back(platformLabel());
    }
    // The result is dereferenced without a check, so DisclosureText must have a text for its
    // current version.
    parts.emplace_back(*DisclosureText::text(DisclosureText::version));
    if (refusal) {
        parts.push_back(*refusal);
    }
    if (auto who = HaloWho::make(identity, workspaceName)) {
        parts.push_back(who->line);
    }
    std::string label;
    for (const auto& part : parts) {
        // The separator depends on what is already in the label, so the first part gets none:
        // "Weekly" and "10:00" become "Weekly, 10:00".
        label += (label.empty() ? "" : ", ") + part;
    }
    return label;
}

}  // namespace ruzovired
