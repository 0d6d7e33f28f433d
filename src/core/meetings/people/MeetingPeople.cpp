/*
 * Turns attendee lists into the names, initials and counts shown for a meeting. Recordings are
 * joined to meetings by external id, and each match goes through displayNames, which drops the
 * user, falls back to the address for a blank name and removes repeats. Names from addresses and
 * initials both rest on the same splitting helper, which returns views into its input, so that
 * text must outlive the pieces.
 */
#include "meetings/people/MeetingPeople.h"

#include <map>
#include <set>

#include <fmt/format.h>

#include "support/Text.h"

namespace ruzovired {
namespace {

// The non-empty runs of `text` between the ASCII `separators`; UTF-8 sequences never contain ASCII
// bytes, so no character is cut.
std::vector<std::string_view> piecesBetween(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        // With no separator left, find_first_of gives npos, which min turns into the end of the
        // text, so the last piece is kept and the loop ends.
        const auto end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

// Trimmed and lower-cased: how addresses are compared.
std::string addressKey(std::string_view email) {
    return lowercased(trimWhitespace(email));
}

std::string capitalisedWord(std::string_view word) {
    const auto first = firstGraphemes(word, 1);
    // The rest starts after the first grapheme's byte length, so a multi-byte first letter stays
    // whole; "DUPONT" gives "Dupont".
    return uppercased(first) + lowercased(word.substr(first.size()));
}

}  // namespace

std::vector<std::string> MeetingPeople::displayNames(const std::vector<RuzoviredMeeting::Attendee>& attendees,
                                                     const std::optional<std::string>& selfEmail) {
    const auto selfKey = selfEmail ? addressKey(*selfEmail) : std::string();
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const auto& attendee : attendees) {
        const auto key = addressKey(attendee.email);
        // Without the check for an empty key, an unknown user would match every attendee whose
        // address is blank.
        if (!selfKey.empty() && key == selfKey) {
            continue;
        }
        auto name = trimWhitespace(attendee.name.value_or(""));
        if (name.empty()) {
            name = nameFromEmail(key);
        }
        // The first spelling wins: "Ann Lee" followed by "ANN LEE" lists only "Ann Lee". Two
        // people who share a name therefore also appear once.
        if (!name.empty() && taken.insert(lowercased(name)).second) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::string MeetingPeople::nameFromEmail(std::string_view email) {
    const auto parts = piecesBetween(email, "@");
    if (parts.empty()) {
        return {};
    }
    std::string name;
    for (const auto word : piecesBetween(parts.front(), ".-_+")) {
        name += (name.empty() ? "" : " ") + capitalisedWord(word);
    }
    return name;
}

std::string MeetingPeople::initials(std::string_view name) {
    const auto trimmed = trimWhitespace(name);
    const auto words = piecesBetween(trimmed, " ._-\t");
    if (words.empty()) {
        return "?";
    }
    if (words.size() == 1) {
        return uppercased(firstGraphemes(words.front(), 2));
    }
    // The second word counts, not the last: "Jean-Paul Dupont" splits into three words and gives
    // "JP".
    return uppercased(firstGraphemes(words[0], 1) + firstGraphemes(words[1], 1));
}

std::string MeetingPeople::header(int count) {
    return count == 1 ? "1 other + you" : fmt::format("{} others + you", count);
}

std::optional<std::string> MeetingPeople::overflowText(int count) {
    if (count <= maxFaces) {
        return std::nullopt;
    }
    // Five people with three faces shown give "+2".
    return fmt::format("+{}", count - maxFaces);
}

std::vector<RecordingPeople> MeetingPeople::updates(const std::vector<RecordingItem>& items,
                                                    const std::vector<RuzoviredMeeting>& meetings,
                                                    const std::optional<std::string>& selfEmail) {
    // The keys are views into the ids held by `meetings` and the values point at its elements, so
    // the map must not outlive this call.
    std::map<std::string_view, const RuzoviredMeeting*> byId;
    for (const auto& meeting : meetings) {
        if (!meeting.externalId.empty()) {
            byId.emplace(meeting.externalId, &meeting);
        }
    }
    std::vector<RecordingPeople> updates;
    for (const auto& item : items) {
        const auto found = byId.find(item.meetingExternalId);
        // A missing attendee list yields no entry, while a list that is present but empty yields
        // one with no names.
        if (found == byId.end() || !found->second->attendees) {
            continue;
        }
        updates.push_back({item.id, displayNames(*found->second->attendees, selfEmail)});
    }
    return updates;
}

}  // namespace ruzovired
