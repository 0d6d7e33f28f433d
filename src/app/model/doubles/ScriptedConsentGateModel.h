/*
 * Plays the model behind a consent gate out of plain fields. Setting the surface, clearing the
 * pending meeting and setting the last error really change their fields, so the gate's next read
 * of the surface or pending meeting sees the result. Skips, unskips, commits and mints are merely
 * noted: rows, recorded ids and decisions stay as the test set them. `calls` gives the order
 * across these changes, and `decidedAt` adds the times for commits and mints that carry one.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/recording/ConsentGateModel.h"

namespace ruzovired {

// The model a consent gate reads and changes, as a test sets it: the shown surface, the waiting
// meeting, the listed rows (the first unskipped, unrecorded one is next), the polled meetings and the
// stored answers; every change noted in order ("surface", "show gate", "clear pending", "error ...",
// "answer nudge", "skip <id>", "skip next", "skip consent", "unskip <id>", "commit <id>",
// "mint <id>", "mint adhoc <id>"). Test thread only.
class ScriptedConsentGateModel final : public ConsentGateModel {
  public:
    std::optional<HaloSurface> shown;
    std::optional<RuzoviredMeeting> pending;
    bool killSwitch = false;
    std::optional<std::string> starting;
    std::optional<std::string> lastError;
    std::vector<UpcomingMeetingRow> rows;
    std::set<std::string> recorded;
    std::vector<RuzoviredMeeting> polled;
    std::map<std::string, ConsentDecision> decisions;
    Instant clock{};
    std::vector<std::string> calls;
    // The decision time of each commit and mint, in order.
    std::vector<Instant> decidedAt;

    const std::optional<HaloSurface>& surface() const override { return shown; }
    // Notes "surface" for a cleared surface as well as a new one; `shown` tells which it was.
    void setSurface(std::optional<HaloSurface> surface) override {
        shown = std::move(surface);
        calls.emplace_back("surface");
    }
    // Sets the same field as `setSurface` but notes a different line, so a test can see which of
    // the two ways the surface came up. The reason is not kept.
    void showSurface(HaloSurface surface, LogEvent::HaloSurfaceReason) override {
        shown = std::move(surface);
        calls.emplace_back("show gate");
    }
    const std::optional<RuzoviredMeeting>& pendingConsent() const override { return pending; }
    void clearPendingConsent() override {
        pending.reset();
        calls.emplace_back("clear pending");
    }
    bool killSwitchOn() const override { return killSwitch; }
    const std::optional<std::string>& startingMeetingId() const override { return starting; }
    void setLastError(std::optional<std::string> sentence) override {
        lastError = std::move(sentence);
        // Reads the field and not the parameter, which has just been moved from. A cleared error
        // is noted as "error none".
        calls.push_back("error " + lastError.value_or("none"));
    }
    std::vector<UpcomingMeetingRow> upcomingRows() const override { return rows; }
    const std::set<std::string>& recordedMeetingIds() const override { return recorded; }
    // Goes by list order and does not compare start times: with a skipped row, a recorded row and
    // a plain one, the third is returned. Empty when no row qualifies.
    std::optional<UpcomingMeetingRow> nextMeetingRow() const override {
        for (const auto& row : rows) {
            if (!row.isSkipped && !row.isRecorded)
                return row;
        }
        return std::nullopt;
    }
    // The pointer leads into `polled`, so it holds only until the test changes that vector. An
    // unknown id gives null, and of two meetings with the same id the first is found.
    const RuzoviredMeeting* polledMeeting(const std::string& id) const override {
        for (const auto& meeting : polled) {
            if (meeting.externalId == id)
                return &meeting;
        }
        return nullptr;
    }
    // An empty result means no answer is stored for the meeting, which differs from any stored
    // decision.
    std::optional<ConsentDecision> consentDecision(const std::string& id) const override {
        const auto found = decisions.find(id);
        return found != decisions.end() ? std::optional(found->second) : std::nullopt;
    }
    std::optional<RuzoviredIdentity> signedInIdentity() const override { return std::nullopt; }
    Instant pollClockNow() const override { return clock; }
    std::optional<HaloNudge> cornerCard(const std::string&) const override { return std::nullopt; }
    // Fills in the id and the title alone; the card's other fields keep their defaults, and the
    // time passed in is not used.
    HaloNudge cornerCardFor(const RuzoviredMeeting& meeting, const std::string& title,
                            Instant) const override {
        HaloNudge card;
        card.meetingExternalId = meeting.externalId;
        card.title = title;
        return card;
    }
    void answerNudge() override { calls.emplace_back("answer nudge"); }
    // The row is not marked as skipped, so `nextMeetingRow` can still return this meeting until
    // the test changes `rows`.
    void skipMeeting(const RuzoviredMeeting& meeting) override {
        calls.push_back("skip " + meeting.externalId);
    }
    void skipNextMeeting() override { calls.emplace_back("skip next"); }
    void skipConsent() override { calls.emplace_back("skip consent"); }
    void unskipMeeting(const std::string& id) override { calls.push_back("unskip " + id); }
    void commitConfirmed(const RuzoviredMeeting& meeting, Instant at) override {
        calls.push_back("commit " + meeting.externalId);
        decidedAt.push_back(at);
    }
    void mintAndStart(const RuzoviredMeeting& meeting, Instant at) override {
        calls.push_back("mint " + meeting.externalId);
        decidedAt.push_back(at);
    }
    // Carries no decision time, so `decidedAt` gets no entry and does not line up with `calls` by
    // index: a commit, an ad hoc mint and a mint leave three calls but two times.
    void mintAdhocAndStart(const RuzoviredMeeting& meeting) override {
        calls.push_back("mint adhoc " + meeting.externalId);
    }
};

}  // namespace ruzovired
