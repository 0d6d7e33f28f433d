/*
 * Works out start and end events by comparing each poll's rows with the occurrences remembered
 * from earlier polls. A row first meets its stored occurrence, which may settle it; otherwise it
 * may begin a new one. Absences are counted after all rows, and expiry runs last, so an occurrence
 * is judged by the end time this poll gave it. Finished occurrences stay in the map as a memory
 * that keeps the same start from being announced again.
 */
#include "meetings/detection/MeetingDetector.h"

#include <iterator>

#include "meetings/detection/MeetingWindow.h"

namespace ruzovired {

MeetingDetector::Evaluation MeetingDetector::evaluate(const std::vector<RuzoviredMeeting>& meetings,
                                                      Instant now, bool payloadComplete) {
    Evaluation out;
    for (const auto& row : meetings) {
        evaluateRow(row, now, out);
    }
    if (payloadComplete) {
        countAbsences(meetings, out);
    }
    forgetExpired(now);
    return out;
}

void MeetingDetector::evaluateRow(const RuzoviredMeeting& row, Instant now, Evaluation& out) {
    if (!row.startsAt) {
        // `insert` reports true only for a new id, so a row that stays without a start warns once,
        // not on every poll.
        if (warnedMissingStart_.insert(row.externalId).second) {
            out.warnings.push_back(MeetingDetectionWarning::missingStartsAt(row.externalId));
        }
        return;
    }
    const bool ended = MeetingWindow::hasEnded(*row.startsAt, row.endsAt, now);
    if (followStoredOccurrence(row, ended, now, out)) {
        return;
    }
    beginOccurrence(row, ended, now, out);
}

bool MeetingDetector::followStoredOccurrence(const RuzoviredMeeting& row, bool ended, Instant now,
                                             Evaluation& out) {
    const auto found = occurrences_.find(row.externalId);
    if (found == occurrences_.end()) {
        return false;
    }
    Occurrence& occurrence = found->second;
    if (occurrence.startsAt == *row.startsAt) {
        occurrence.endsAt = row.endsAt;
        occurrence.missedPolls = 0;
        if (occurrence.isRunning() && ended) {
            occurrence.announcedEnd = true;
            out.events.push_back(MeetingDetectionEvent::meetingEnded(row.externalId));
        }
        return true;
    }
    if (!occurrence.isRunning()) {
        // A finished start does not block a different one: returning false lets `beginOccurrence`
        // replace the record once the new start has come.
        return false;
    }
    // A running meeting moved from 10:00 to 10:05 and seen at 10:10 keeps running under its new
    // times, with no second start event.
    if (now >= *row.startsAt && !ended) {
        occurrence.startsAt = *row.startsAt;
        occurrence.endsAt = row.endsAt;
        occurrence.missedPolls = 0;
        return true;
    }
    // Moved into the future, or over by its new times: this start is finished.
    occurrence.announcedEnd = true;
    out.events.push_back(MeetingDetectionEvent::meetingEnded(row.externalId));
    return false;
}

void MeetingDetector::beginOccurrence(const RuzoviredMeeting& row, bool ended, Instant now, Evaluation& out) {
    if (now < *row.startsAt) {
        return;
    }
    // A meeting first seen after its end is stored without an event; if its end is later extended
    // under the same start, it still stays silent.
    occurrences_[row.externalId] = Occurrence{*row.startsAt, row.endsAt, !ended, ended, 0};
    if (!ended) {
        out.events.push_back(MeetingDetectionEvent::meetingStarting(row));
    }
}

void MeetingDetector::countAbsences(const std::vector<RuzoviredMeeting>& meetings, Evaluation& out) {
    std::set<std::string> present;
    for (const auto& row : meetings) {
        present.insert(row.externalId);
    }
    for (auto& [id, occurrence] : occurrences_) {
        if (present.contains(id) || !occurrence.isRunning()) {
            continue;
        }
        // The count goes 1, then 2, and the second miss ends the meeting. A row with the same
        // start resets it to 0.
        if (++occurrence.missedPolls >= vanishConfirmationPolls) {
            occurrence.announcedEnd = true;
            out.events.push_back(MeetingDetectionEvent::meetingEnded(id));
        }
    }
    // An id that leaves a complete feed may warn again if it returns.
    std::erase_if(warnedMissingStart_, [&](const std::string& id) { return !present.contains(id); });
}

void MeetingDetector::forgetExpired(Instant now) {
    std::erase_if(occurrences_, [&](const auto& entry) {
        const auto& occurrence = entry.second;
        return now > MeetingWindow::effectiveEnd(occurrence.startsAt, occurrence.endsAt) + tombstoneRetention;
    });
}

}  // namespace ruzovired
