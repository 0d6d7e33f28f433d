#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meetings/RuzoviredMeeting.h"
#include "meetings/people/RecordingPeople.h"
#include "storage/RecordingItem.h"

namespace ruzovired {

// What the user sees of the other people of a meeting: their names without the user, the initials
// of a face, the people header, the overflow mark of a face stack and the names to keep with each
// stored recording. Pure functions of their arguments, callable from any thread; they never fail
// and log nothing (the names are other people's).
struct MeetingPeople {
    // The faces a face stack shows at most.
    static constexpr int maxFaces = 3;

    // The attendees' names in feed order, without the user (matched by trimmed, lower-cased
    // address; a missing or blank `selfEmail` matches nobody) and without a name already listed in
    // another letter case. A blank name is made from the address; an attendee left with no name at
    // all is skipped.
    static std::vector<std::string> displayNames(const std::vector<RuzoviredMeeting::Attendee>& attendees,
                                                 const std::optional<std::string>& selfEmail);
    // "jean.dupont@x.com" gives "Jean Dupont"; an address starting with "@" gives its domain's
    // words; may be empty.
    static std::string nameFromEmail(std::string_view email);
    // Two upper-cased letters for a face: of the first two words, or the first two of a single
    // word; "?" for a blank name.
    static std::string initials(std::string_view name);
    // "1 other + you", else "<count> others + you".
    static std::string header(int count);
    // "+<count - 3>" once more people than faces attended; nothing up to three.
    static std::optional<std::string> overflowText(int count);
    // The names for each recording whose meeting is in the poll with an attendee list, in the
    // order of `items`. Meetings with an empty id match nothing; of meetings sharing an id the
    // first counts.
    static std::vector<RecordingPeople> updates(const std::vector<RecordingItem>& items,
                                                const std::vector<RuzoviredMeeting>& meetings,
                                                const std::optional<std::string>& selfEmail);
};

}  // namespace ruzovired
