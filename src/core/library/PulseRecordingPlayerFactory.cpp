/*
 * Turns compressed audio into samples, registers them with a mixing stream and returns a player
 * that is just a source index plus a shared hold on that stream. Players on one stream read the
 * same clock, so giving two of them the same start time lines them up. The factory keeps only a
 * weak reference, which leaves the stream's lifetime to its holders.
 */
#include "library/PulseRecordingPlayerFactory.h"

#include "capture/pulse/PulseConnection.h"
#include "library/AdtsPcmDecoder.h"
#include "library/PulseMixStream.h"

namespace ruzovired {

namespace {

class PulseRecordingPlayer final : public RecordingAudioPlayer {
  public:
    PulseRecordingPlayer(std::shared_ptr<PulseMixStream> stream, std::size_t source)
        : stream_(std::move(stream)), source_(source) {}

    double deviceCurrentTime() const override { return stream_->currentTime(); }
    bool isPlaying() const override { return stream_->isPlaying(source_); }
    // The samples are decoded and registered before the player exists, so nothing is left to
    // prepare.
    bool prepareToPlay() override { return true; }
    bool play(double atTime) override {
        stream_->start(source_, atTime);
        return true;
    }
    void stop() override { stream_->stop(source_); }

  private:
    std::shared_ptr<PulseMixStream> stream_;
    std::size_t source_;
};

}  // namespace

PulseRecordingPlayerFactory::PulseRecordingPlayerFactory(std::shared_ptr<PulseConnection> connection)
    : connection_(std::move(connection)) {}

std::shared_ptr<PulseRecordingPlayerFactory> PulseRecordingPlayerFactory::live() {
    return std::make_shared<PulseRecordingPlayerFactory>(std::make_shared<PulseConnection>("orvik-playback"));
}

std::shared_ptr<RecordingAudioPlayer> PulseRecordingPlayerFactory::makePlayer(
    std::span<const std::uint8_t> compressedAudio) {
    // Decoding before taking the lock keeps a long decode from holding up other callers, and a
    // failed one opens no stream.
    auto samples = AdtsPcmDecoder::decode(compressedAudio, PulseMixStream::sampleRate);
    std::lock_guard guard(lock_);
    // The lock covers both the check and the creation, so two simultaneous calls cannot open
    // separate streams. A replacement stream starts its clock at zero.
    auto stream = stream_.lock();
    if (!stream) {
        stream = std::make_shared<PulseMixStream>(connection_);
        stream_ = stream;
    }
    const auto source = stream->addSource(std::move(samples));
    return std::make_shared<PulseRecordingPlayer>(std::move(stream), source);
}

std::shared_ptr<PulseMixStream> PulseRecordingPlayerFactory::currentStream() {
    std::lock_guard guard(lock_);
    // The returned pointer also keeps the stream open while the caller holds it.
    return stream_.lock();
}

}  // namespace ruzovired
