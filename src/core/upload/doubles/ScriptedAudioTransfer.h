#pragma once

#include <mutex>
#include <vector>

#include "upload/AudioTransferring.h"

namespace ruzovired {

// Test double: a transport whose in-flight map and kept completions the test sets; it records the
// keys it is asked to cancel or forget, and answers every put with the scripted result.
class ScriptedAudioTransfer final : public AudioTransferring {
  public:
    AudioTransferResult put(const std::filesystem::path& fileURL, const std::string& to,
                            const std::string& contentType, const std::string& itemKey) override;
    std::map<std::string, std::int64_t> inFlight() override;
    void cancel(const std::string& itemKey) override;
    std::optional<AudioTransferResult> keptCompletion(const std::string& itemKey) override;
    void forgetCompletion(const std::string& itemKey) override;

    void setInFlight(std::map<std::string, std::int64_t> inFlight);
    void keep(const std::string& itemKey, AudioTransferResult result);
    void setPutResult(AudioTransferResult result);
    std::vector<std::string> cancelled() const;
    std::vector<std::string> forgotten() const;
    std::vector<std::string> putKeys() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t> inFlight_;
    std::map<std::string, AudioTransferResult> kept_;
    AudioTransferResult putResult_{200, 0, std::nullopt};
    std::vector<std::string> cancelled_;
    std::vector<std::string> forgotten_;
    std::vector<std::string> putKeys_;
};

}  // namespace ruzovired
