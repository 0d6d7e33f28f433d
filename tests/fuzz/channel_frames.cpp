// A channel file as the readers walk it: frames back to back, each box opened under the store key.
// Damaged bytes must end the walk or fail to open, never read outside the file or open a box that
// was not sealed under this key for this recording and role.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "storage/AesGcmError.h"
#include "storage/ChannelFrames.h"
#include "storage/RecordingCrypto.h"
#include "storage/SymmetricKeyData.h"
#include "support/Uuid.h"

namespace {

const ruzovired::SymmetricKeyData& fuzzKey() {
    static const std::uint8_t bytes[ruzovired::SymmetricKeyData::kByteCount] = {7};
    static const ruzovired::SymmetricKeyData key{std::span<const std::uint8_t>(bytes)};
    return key;
}

const ruzovired::Uuid& fuzzItem() {
    static const auto id = *ruzovired::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruzovired;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const auto box : ChannelFrames::frames(bytes)) {
        if (box.data() < data || box.data() + box.size() > data + size) {
            std::abort();
        }
        try {
            RecordingCrypto::open(box, fuzzKey(), fuzzItem(), "me");
            std::abort();  // nobody sealed these bytes
        } catch (const AesGcmError&) {
        }
    }
    // The same bytes sealed as a box open again to themselves, and only under their own role.
    const auto sealed = RecordingCrypto::seal(bytes, fuzzKey(), fuzzItem(), "them");
    const auto framed = ChannelFrames::frame(sealed);
    const auto walked = ChannelFrames::frames(framed);
    if (walked.size() != 1 || RecordingCrypto::open(walked[0], fuzzKey(), fuzzItem(), "them") !=
                                  std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {
        std::abort();
    }
    try {
        RecordingCrypto::open(walked[0], fuzzKey(), fuzzItem(), "me");
        std::abort();
    } catch (const AesGcmError&) {
    }
    return 0;
}
