/*
 * Translates process events into calls on the central model, through hooks that the shell runs.
 * The quit hooks for a folder move and a recording stop work in two parts: the hook acts on the
 * model at once, and the function it may return does the blocking wait later. An empty return
 * means there is nothing to wait for.
 */
#include "launch/ModelShellBinding.h"

#include <QGuiApplication>
#include <string>

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/stopping/RecordingStopFlow.h"
#include "storage/FolderMoves.h"
#include "support/SystemLog.h"

namespace ruzovired {

ModelShellBinding::ModelShellBinding(MenuBarModel& model, std::chrono::steady_clock::duration folderMoveLimit,
                                     QObject* parent)
    : QObject(parent), model_(&model), folderMoveLimit_(folderMoveLimit) {
    // With no application object, or one without a GUI, the cast gives null and activation goes
    // unobserved.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive && model_)
                        model_->applicationBecameActive();
                });
    }
}

void ModelShellBinding::handleOpenURL(const std::string& url) {
    if (model_)
        model_->handleOpenURL(url);
}

ShellHooks ModelShellBinding::hooks() {
    ShellHooks hooks;
    // A plain pointer, so this binding must outlive the shell's use of it; the lambdas below hold
    // their own QPointer to the model and do not need the binding.
    hooks.openURLs = this;
    QPointer<MenuBarModel> model = model_;
    hooks.willSleep = [model] {
        if (model)
            model->flowMap().polling().systemWillSleep();
    };
    hooks.didWake = [model] {
        if (model)
            model->flowMap().polling().systemDidWake();
    };
    hooks.finishFolderMove = [model, limit = folderMoveLimit_]() -> ShellHooks::FolderMoveWait {
        if (!model)
            return {};
        auto moves = model->flowMap().recordingsFolderFlow().moves();
        if (!moves->running())
            return {};
        model->announceFolderMoveAtQuit();
        // The wait captures the moves and the limit but not the model, because it runs off the
        // main thread.
        return [moves = std::move(moves), limit] {
            if (moves->waitUntilNoneRun(limit))
                return true;
            SystemLog("storage").warning(
                "recordings folder: a move still ran " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                " s into the quit; the quit goes on without it, each recording whole in one of the folders");
            return false;
        };
    };
    hooks.settlePendingAutoStop = [model] {
        if (model)
            model->finishPendingAutoStop();
    };
    hooks.stopRecordingRequested = [model]() -> QuitSequence::Wait {
        if (!model)
            return {};
        const auto& session = model->recordingSession();
        if (session && session->isRunning())
            model->stopRecording(CaptureStopReason::requested);
        // Asked after the stop request, so a stop already under way when the quit came is waited
        // for as well.
        if (!model->flowMap().recordingStop().underWay())
            return {};
        return [stops = model->flowMap().recordingStop().stopsUnderWay()] { stops->waitUntilNone(); };
    };
    hooks.bringForward = [model] {
        // Reopens the pane the model already has, or the general one when it has none.
        if (model)
            model->openSettingsPane(model->settingsPane().value_or(SettingsPane::general));
    };
    return hooks;
}

}  // namespace ruzovired
