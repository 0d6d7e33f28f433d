#include "launch/ModelShellBinding.h"

#include <QGuiApplication>

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/stopping/RecordingStopFlow.h"
#include "storage/FolderMoves.h"

namespace ruzovired {

ModelShellBinding::ModelShellBinding(MenuBarModel& model, QObject* parent) : QObject(parent), model_(&model) {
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
    hooks.finishFolderMove = [model]() -> QuitSequence::Wait {
        if (!model)
            return {};
        auto moves = model->flowMap().recordingsFolderFlow().moves();
        if (!moves->running())
            return {};
        model->announceFolderMoveAtQuit();
        return [moves = std::move(moves)] { moves->waitUntilNoneRun(); };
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
        if (!model->flowMap().recordingStop().underWay())
            return {};
        return [stops = model->flowMap().recordingStop().stopsUnderWay()] { stops->waitUntilNone(); };
    };
    hooks.bringForward = [model] {
        if (model)
            model->openSettingsPane(model->settingsPane().value_or(SettingsPane::general));
    };
    return hooks;
}

}  // namespace ruzovired
