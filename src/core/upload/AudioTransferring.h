#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "upload/AudioTransferResult.h"

namespace ruzovired {

// The contract of an audio PUT transport: one PUT of a file is one awaited result (put blocks its
// caller until then and never throws), transfers in flight are listed by item key with their body
// bytes sent, and can be cancelled by key. Implementations are callable from any thread.
class AudioTransferring {
  public:
    virtual ~AudioTransferring() = default;

    virtual AudioTransferResult put(const std::filesystem::path& fileURL, const std::string& to,
                                    const std::string& contentType, const std::string& itemKey) = 0;
    virtual std::map<std::string, std::int64_t> inFlight() = 0;
    // Stops the transfers that carry the key; by default nothing.
    virtual void cancel(const std::string& itemKey) { static_cast<void>(itemKey); }
    // A completion kept for the key by a transport that outlives the process; by default none.
    virtual std::optional<AudioTransferResult> keptCompletion(const std::string& itemKey) {
        static_cast<void>(itemKey);
        return std::nullopt;
    }
    // Lets go of a kept completion; by default nothing.
    virtual void forgetCompletion(const std::string& itemKey) { static_cast<void>(itemKey); }
};

}  // namespace ruzovired
