/*
 * Plays a recording's channels in step through one player each. play builds and starts the players
 * in a local list and publishes them under the lock only afterwards, so reading the audio does not
 * hold up isPlaying.
 */
#include "library/RecordingPlayback.h"

#include <algorithm>

#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired {

namespace {

// Far enough ahead that every player is ready when the clock gets there.
constexpr double kPlaybackStartLead = 0.08;

}  // namespace

RecordingPlayback::RecordingPlayback(std::shared_ptr<RecordingStore> store,
                                     std::shared_ptr<RecordingAudioPlayerFactory> factory)
    : store_(std::move(store)), factory_(std::move(factory)) {}

void RecordingPlayback::play(const Uuid& itemId) {
    stop();
    std::vector<std::shared_ptr<RecordingAudioPlayer>> players;
    for (const auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        std::vector<std::uint8_t> audio;
        try {
            audio = store_->readChannel(channel, itemId);
        } catch (const RecordingStoreError& error) {
            // A missing channel is skipped; any other store error ends the call before a player
            // has started.
            if (error.kind() == RecordingStoreError::Kind::notFound) {
                continue;
            }
            throw;
        }
        players.push_back(factory_->makePlayer(audio));
    }
    if (players.empty()) {
        throw RecordingStoreError::notFound("no playable channel for " + itemId.string());
    }
    double latest = 0;
    for (const auto& player : players) {
        player->prepareToPlay();
    }
    // Clocks are read after every player is prepared, so time spent preparing does not eat into
    // the lead. Readings of 10.00 and 10.02 start both players at 10.10.
    for (std::size_t index = 0; index < players.size(); ++index) {
        const auto reading = players[index]->deviceCurrentTime();
        latest = index == 0 ? reading : std::max(latest, reading);
    }
    for (const auto& player : players) {
        player->play(latest + kPlaybackStartLead);
    }
    std::lock_guard guard(lock_);
    players_ = std::move(players);
    currentItemId_ = itemId;
}

void RecordingPlayback::stop() {
    // Declared outside the locked block, so this list lets go of the players after the lock is
    // released.
    std::vector<std::shared_ptr<RecordingAudioPlayer>> released;
    {
        std::lock_guard guard(lock_);
        for (const auto& player : players_) {
            player->stop();
        }
        released.swap(players_);
        currentItemId_.reset();
    }
}

bool RecordingPlayback::isPlaying() const {
    std::lock_guard guard(lock_);
    return std::any_of(players_.begin(), players_.end(),
                       [](const auto& player) { return player->isPlaying(); });
}

bool RecordingPlayback::isPlaying(const Uuid& itemId) const {
    std::lock_guard guard(lock_);
    // With nothing loaded the empty optional differs from every id, so the answer is false.
    if (currentItemId_ != itemId) {
        return false;
    }
    // Repeats the search instead of calling isPlaying(), which would lock the same non-recursive
    // mutex again.
    return std::any_of(players_.begin(), players_.end(),
                       [](const auto& player) { return player->isPlaying(); });
}

}  // namespace ruzovired
