/*
 * Plays the model's side of the Halo in a test: surfaces and card changes go out as Qt signals,
 * while calls coming in are logged or kept as hooks. Card questions are answered from `cards`,
 * looked up by address. Changing a flag there notifies nobody, so a test that wants observers to
 * react must call `changeCard` afterwards.
 */
#include "halo/doubles/RecordingHaloModel.h"

#include <algorithm>

namespace ruzovired {

void RecordingHaloModel::publish(std::optional<HaloSurface> surface) {
    // Stored before the signal, because observers read `surface_` and not a signal argument. The
    // signal goes out even if the new surface equals the old one.
    surface_ = std::move(surface);
    emit surfaceAssigned();
}

void RecordingHaloModel::changeCard(const ClassifyCard& card) {
    emit cardChanged(&card);
}

// Compares whole strings, so an argument is part of the match: "discardConfirmShown" alone finds
// nothing, "discardConfirmShown true" does.
int RecordingHaloModel::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

QMetaObject::Connection RecordingHaloModel::observeHaloSurface(QObject* context, SurfaceObserver observer) {
    // The observer gets the present surface at once and must be called before the capture below
    // moves it away. The connection ends with `context` or when the caller disconnects the
    // returned handle.
    observer(surface_);
    return connect(this, &RecordingHaloModel::surfaceAssigned, context,
                   [this, observer = std::move(observer)] { observer(surface_); });
}

void RecordingHaloModel::setMayShowStuckCard(std::function<bool(const Uuid&, Instant)> hook) {
    mayShowStuckCard = std::move(hook);
}

void RecordingHaloModel::setHaloSettingsDidChange(std::function<void(const RuzoviredSettings&)> hook) {
    haloSettingsDidChange = std::move(hook);
}

void RecordingHaloModel::setShowHaloStopCard(std::function<void()> hook) {
    showHaloStopCard = std::move(hook);
}

void RecordingHaloModel::setOnRecordingAutoStopped(std::function<void(const RecordingAutoStop&)> hook) {
    onRecordingAutoStopped = std::move(hook);
}

void RecordingHaloModel::setOnAutoStopSettled(
    std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> hook) {
    onAutoStopSettled = std::move(hook);
}

bool RecordingHaloModel::presentSettingsWindow() {
    record("presentSettingsWindow");
    return settingsOpenerAnswer;
}

void RecordingHaloModel::openURL(const Url& url) {
    opened.push_back(url.string());
}

void RecordingHaloModel::clearPendingClassification() {
    record("clearPendingClassification");
    // Only the pointer is reset; the card's flags stay in `cards`.
    pendingCard = nullptr;
}

void RecordingHaloModel::setPendingDiscardConfirmShown(bool shown) {
    record(shown ? "discardConfirmShown true" : "discardConfirmShown false");
    // With no pending card the call is only logged. Otherwise the lookup creates an entry with
    // default flags if the card had none.
    if (pendingCard) {
        cards[pendingCard].discardConfirmShown = shown;
    }
}

bool RecordingHaloModel::classifyDiscardConfirmShown(const ClassifyCard& card) const {
    const auto found = cards.find(&card);
    return found != cards.end() && found->second.discardConfirmShown;
}

bool RecordingHaloModel::classifyIsUntouched(const ClassifyCard& card) const {
    const auto found = cards.find(&card);
    // A card without an entry counts as untouched, the same answer default flags would give.
    return found == cards.end() || found->second.isUntouched;
}

QMetaObject::Connection RecordingHaloModel::observeClassifyCard(const ClassifyCard& card, QObject* context,
                                                                std::function<void()> observer) {
    // Only the address is kept and compared, so the lambda never reads the card and may outlive
    // it.
    const void* address = &card;
    return connect(this, &RecordingHaloModel::cardChanged, context,
                   [address, observer = std::move(observer)](const void* changed) {
                       if (changed == address) {
                           observer();
                       }
                   });
}

void RecordingHaloModel::stopRecording(CaptureStopReason reason) {
    record(reason == CaptureStopReason::requested ? "stopRecording requested" : "stopRecording");
    // Runs after logging, so a call made by the hook appears in `calls` behind the stop itself.
    if (duringStopRecording) {
        duringStopRecording();
    }
}

bool RecordingHaloModel::undoAutoStopFromHalo() {
    record("undoAutoStopFromHalo");
    return true;
}

}  // namespace ruzovired
