/*
 * Lists redraw instants by stepping from one to the next, with HaloMeetingCardTexts deciding where
 * each step lands.
 */
#include "halo/cards/meeting/HaloCardMetaSchedule.h"

#include "halo/cards/meeting/HaloMeetingCardTexts.h"

namespace ruzovired {

std::optional<HaloCardMetaSchedule::Instant> HaloCardMetaSchedule::next(Instant previous) const {
    if (!startsAt) {
        return std::nullopt;
    }
    return HaloMeetingCardTexts::nextMetaChange(previous, *startsAt);
}

std::vector<HaloCardMetaSchedule::Instant> HaloCardMetaSchedule::entries(Instant from,
                                                                         std::size_t count) const {
    std::vector<Instant> instants;
    std::optional<Instant> at = from;
    while (at && instants.size() < count) {
        // The first instant is stored before next() is asked, so a count of 1 needs no start, and
        // a count of 0 yields nothing.
        instants.push_back(*at);
        at = next(*at);
    }
    return instants;
}

}  // namespace ruzovired
