#include <set>

#include "consent/FirstRunState.h"
#include "consent/UpdateNoteState.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/services/ServerStack.h"
#include "storage/MoverFileSystem.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingsFolderMover.h"

namespace ruzovired {

// Runs on the next turn of the main loop, after the grants were read, so that onboarding shows them.
void MenuBarModel::presentFirstRunIfNeeded() {
    if (!deps_.defaults || FirstRunState(*deps_.defaults).isComplete())
        return;
    postToMain([](MenuBarModel& model) {
        if (FirstRunState(*model.deps_.defaults).isComplete())
            return;
        model.deps_.flows->refreshPermissionGrants();
        model.applyFirstRunDecision(FirstRunDecision::Moment::launch);
    });
}

void MenuBarModel::applyFirstRunDecision(FirstRunDecision::Moment moment) {
    if (!deps_.defaults)
        return;
    FirstRunState firstRun(*deps_.defaults);
    const auto decision =
        FirstRunDecision::decide(firstRun.isComplete(), moment, isPaired_, hasRecordingsForFirstRun());
    if (decision.kind == FirstRunDecision::Kind::markComplete) {
        firstRun.markComplete();
        return;
    }
    if (decision.kind != FirstRunDecision::Kind::presentOnboarding)
        return;
    if (updateNoteVersion)
        UpdateNoteState(*deps_.defaults).markSeen(*updateNoteVersion);
    if (!firstRun.isComplete() && !haloOnboarding_->stage) {
        haloOnboarding_->stage = HaloOnboardingFlow::Stage::welcome();
        syncHaloOnboarding();
    }
}

// Any recording counts: a live one, one in the store, or a recording folder in the recordings
// folder or the state root. A listing that fails only moves on to the next test.
bool MenuBarModel::hasRecordingsForFirstRun() const {
    if (recordingSession_ && recordingSession_->isRunning())
        return true;
    if (stack_->recordingStore()) {
        try {
            if (!stack_->recordingStore()->list().items.empty())
                return true;
        } catch (const std::exception&) {
        }
    }
    const std::filesystem::path root = stateRoot();
    std::set<std::filesystem::path> folders{root.lexically_normal(),
                                            folder_->current().audioRoot().lexically_normal()};
    const auto files = RecordingsFolderMover::FileSystem::live();
    for (const auto& folder : folders) {
        try {
            if (!files.itemDirectories(folder).empty())
                return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

}  // namespace ruzovired
