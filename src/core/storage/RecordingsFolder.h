#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "RawValue.h"

namespace ruzovired {

// Where recordings go: the default folder, the chosen one, or a fallback to the default.
class RecordingsFolder {
  public:
    // Why a chosen recordings folder is refused.
    enum class Unavailable { missing, notWritable, readOnlyVolume, networkVolume };
};

template <>
struct RawValues<RecordingsFolder::Unavailable> {
    static constexpr auto entries =
        std::to_array<std::pair<RecordingsFolder::Unavailable, std::string_view>>({
            {RecordingsFolder::Unavailable::missing, "missing"},
            {RecordingsFolder::Unavailable::notWritable, "notWritable"},
            {RecordingsFolder::Unavailable::readOnlyVolume, "readOnlyVolume"},
            {RecordingsFolder::Unavailable::networkVolume, "networkVolume"},
        });
};

}  // namespace ruzovired
