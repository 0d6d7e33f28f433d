#pragma once

#include <memory>

#include "upload/AudioTransferring.h"

namespace ruzovired {

// The transport the uploader holds: new PUTs go to the foreground transport; what is in flight is
// read from both, the continuation's count winning for a key on both; cancelling goes to both,
// foreground first; kept completions are the continuation's. Thread-safe as its two transports are.
class RoutedAudioTransfer final : public AudioTransferring {
  public:
    RoutedAudioTransfer(std::shared_ptr<AudioTransferring> foreground,
                        std::shared_ptr<AudioTransferring> continuation);

    AudioTransferResult put(const std::filesystem::path& fileURL, const std::string& to,
                            const std::string& contentType, const std::string& itemKey) override;
    std::map<std::string, std::int64_t> inFlight() override;
    void cancel(const std::string& itemKey) override;
    std::optional<AudioTransferResult> keptCompletion(const std::string& itemKey) override;
    void forgetCompletion(const std::string& itemKey) override;

  private:
    std::shared_ptr<AudioTransferring> foreground_;
    std::shared_ptr<AudioTransferring> continuation_;
};

}  // namespace ruzovired
