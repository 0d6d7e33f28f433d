#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/halo/SurfaceChoiceModel.h"

namespace ruzovired {

// The surface choice's view of the model as a test sets it: the surface shown (every assignment
// kept in order and handed to `assignedHook`), the candidates the other flows offer (a consent gate
// or sign-in surface is shown when synced), the waiting classify card, the health and the check,
// what decides the what's-new note, the stuck rows and the stored answers; counts what it is asked
// to do. Test thread only.
class ScriptedSurfaceChoiceModel final : public SurfaceChoiceModel {
  public:
    std::optional<HaloSurface> surface;
    std::vector<std::optional<HaloSurface>> assigned;
    // Every assignment, with the surface it replaced.
    std::function<void(const std::optional<HaloSurface>& previous, const std::optional<HaloSurface>& shown)>
        assignedHook;
    std::optional<HaloNudge> nudge;
    std::set<std::string> answeredNudges;
    std::set<Uuid> answeredCalls;
    int preRollStops = 0;
    std::set<std::string> onOffer;
    std::shared_ptr<ClassifyCard> classification;
    std::optional<RuzoviredMeeting> consent;
    std::optional<std::string> escapedId;
    // Shown by the consent gate's or the sign-in card's sync; nothing: the sync shows nothing.
    std::optional<HaloSurface> gateShows;
    int gateSyncs = 0;
    bool signInWanted = false;
    std::optional<HaloSurface> signInShows;
    int signInSyncs = 0;
    std::optional<HaloOnboarding> onboardingStep;
    std::optional<RecordingHealthState> health;
    PreMeetingCheckResult check;
    std::optional<std::string> noteVersion;
    bool firstRunComplete = true;
    bool paired = true;
    bool recordings = true;
    bool recording = false;
    std::vector<UpcomingMeetingRow> rows;
    std::vector<LibraryRow> stuck;
    std::map<std::string, ConsentDecision> decisions;
    mutable int decisionReads = 0;

    std::optional<HaloSurface> haloSurface() const override { return surface; }
    void setHaloSurface(std::optional<HaloSurface> value) override {
        auto previous = std::exchange(surface, std::move(value));
        assigned.push_back(surface);
        if (assignedHook)
            assignedHook(previous, surface);
    }
    std::optional<HaloNudge> nudgeCandidate(Instant,
                                            const std::optional<UpcomingMeetingRow>&) const override {
        return nudge;
    }
    bool nudgeAnswered(const std::string& id) const override { return answeredNudges.contains(id); }
    void markCallAnswered(const Uuid& callId) override { answeredCalls.insert(callId); }
    void stopPreRoll() override { ++preRollStops; }
    bool chosenMeetingIsStillOnOffer(const std::string& id) const override { return onOffer.contains(id); }
    std::shared_ptr<ClassifyCard> pendingClassification() const override { return classification; }
    void dropPendingClassification() override { classification.reset(); }
    std::optional<RuzoviredMeeting> pendingConsent() const override { return consent; }
    std::optional<std::string> consentGateEscapedId() const override { return escapedId; }
    void syncConsentGate() override {
        ++gateSyncs;
        if (gateShows)
            setHaloSurface(gateShows);
    }
    bool signInCardWanted() const override { return signInWanted; }
    void syncSignIn() override {
        ++signInSyncs;
        if (signInShows)
            setHaloSurface(signInShows);
    }
    std::optional<HaloOnboarding> advancedOnboarding() override { return onboardingStep; }
    std::optional<RecordingHealthState> healthState() const override { return health; }
    PreMeetingCheckResult armingCheck() const override { return check; }
    std::optional<std::string> updateNoteVersion() const override { return noteVersion; }
    bool firstRunIsComplete() const override { return firstRunComplete; }
    bool isPaired() const override { return paired; }
    bool hasRecordings() const override { return recordings; }
    bool recordingRuns() const override { return recording; }
    std::vector<UpcomingMeetingRow> meetingRows() const override { return rows; }
    std::vector<LibraryRow> stuckUploadRows() const override { return stuck; }
    std::optional<ConsentDecision> storedDecision(const std::string& id) const override {
        ++decisionReads;
        const auto found = decisions.find(id);
        return found == decisions.end() ? std::nullopt : std::optional(found->second);
    }
};

}  // namespace ruzovired
