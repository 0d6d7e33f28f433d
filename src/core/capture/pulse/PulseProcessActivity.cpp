#include "capture/pulse/PulseProcessActivity.h"

#include <fmt/format.h>
#include <pulse/context.h>
#include <pulse/def.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseQueries.h"

namespace ruzovired {
namespace {

// A stream its application runs, and that names the application.
bool isRunning(const pulse::ClientStreamEntry& stream) {
    return !stream.corked && !stream.identity.empty();
}

}  // namespace

PulseProcessActivity::PulseProcessActivity(std::optional<std::string> serverAddress)
    : connection_("process-activity", std::move(serverAddress)) {}

void PulseProcessActivity::logFailureOnce(std::string_view read, const CaptureCoreError& error) {
    {
        std::lock_guard guard(lock_);
        if (std::exchange(loggedFailure_, true)) {
            return;
        }
    }
    log_.error(fmt::format("process activity read failed ({}): {}", read, error.description()));
}

std::set<std::string> PulseProcessActivity::activeOutputBundleIDs() {
    std::set<std::string> ids;
    try {
        for (const auto& stream : pulse::sinkInputs(connection_)) {
            if (isRunning(stream)) {
                ids.insert(stream.identity);
            }
        }
    } catch (const CaptureCoreError& error) {
        logFailureOnce("sink inputs", error);
        return {};
    }
    return ids;
}

std::set<std::string> PulseProcessActivity::activeInputBundleIDs() {
    return readActiveInputBundleIDs().value_or(std::set<std::string>{});
}

// The detector asks every few seconds while the application otherwise sleeps, and most of the time
// nothing changes: the answer is kept until the server reports a record stream made, changed (corked,
// moved to another source) or removed, each such report waking the loop thread once. A running
// stream's source cannot turn into a monitor or back without its stream being moved or removed, so
// the kept answer holds for the sources too. A connection that fell over reports nothing: the
// answer is then read again, over a new connection that watches again.
std::optional<std::set<std::string>> PulseProcessActivity::readActiveInputBundleIDs() {
    if (auto kept = keptInputs()) {
        return kept;
    }
    bool watching = false;
    {
        std::lock_guard guard(lock_);
        watching = watching_;
    }
    const std::uint64_t changesBefore = recordStreamChanges_.load();
    auto ids = readInputs();
    if (!ids) {
        return ids;
    }
    if (watching) {
        std::lock_guard guard(lock_);
        kept_ = KeptInputs{*ids, changesBefore};
    } else {
        // A change between this read and the subscription would go unseen: the next read is kept.
        watchRecordStreams();
    }
    return ids;
}

std::optional<std::set<std::string>> PulseProcessActivity::keptInputs() {
    std::optional<std::set<std::string>> ids;
    {
        std::lock_guard guard(lock_);
        if (kept_ && kept_->changesBefore == recordStreamChanges_.load()) {
            ids = kept_->ids;
        }
    }
    if (ids && !connectionStands()) {
        std::lock_guard guard(lock_);
        kept_.reset();
        return std::nullopt;
    }
    return ids;
}

// Once per instance, after a read that reached the server; a connection made again later subscribes
// again by itself. A subscription that fails keeps nothing and is tried after the next good read: the
// reads report what is wrong with the connection.
void PulseProcessActivity::watchRecordStreams() {
    try {
        connection_.subscribe(PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT,
                              [this](std::uint32_t /*facilityAndType*/, std::uint32_t /*index*/) {
                                  recordStreamChanges_.fetch_add(1);
                              });
    } catch (const CaptureCoreError&) {
        return;
    }
    std::lock_guard guard(lock_);
    watching_ = true;
}

// The loop thread holds no lock while it waits, so asking costs it no wake.
bool PulseProcessActivity::connectionStands() {
    std::lock_guard loop(connection_);
    pa_context* context = connection_.context();
    return context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY;
}

// The sources (to tell a monitor from a microphone) are asked for only when a running stream needs
// them, so a read while nothing records is one round trip. They are asked each time, not kept: a
// server may give a removed source's index to a new one.
std::optional<std::set<std::string>> PulseProcessActivity::readInputs() {
    std::vector<pulse::ClientStreamEntry> running;
    try {
        for (auto& stream : pulse::sourceOutputs(connection_)) {
            if (isRunning(stream)) {
                running.push_back(std::move(stream));
            }
        }
    } catch (const CaptureCoreError& error) {
        logFailureOnce("source outputs", error);
        return std::nullopt;
    }
    std::set<std::string> ids;
    if (running.empty()) {
        return ids;
    }
    std::set<std::uint32_t> monitors;
    try {
        for (const auto& source : pulse::sources(connection_)) {
            if (source.isMonitor()) {
                monitors.insert(source.index);
            }
        }
    } catch (const CaptureCoreError& error) {
        logFailureOnce("sources", error);
        return std::nullopt;
    }
    for (const auto& stream : running) {
        // Recording an output's monitor captures what plays, not what a microphone hears.
        if (monitors.count(stream.deviceIndex) == 0) {
            ids.insert(stream.identity);
        }
    }
    return ids;
}

}  // namespace ruzovired
