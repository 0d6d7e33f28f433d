#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "storage/RecordingsFolderChoice.h"
#include "support/RawValue.h"

namespace ruzovired {

class UserDefaults;
struct RecordingsFolderProbe;

// Where recordings go: the default folder, the chosen one, or a fallback to the default.
class RecordingsFolder {
  public:
    // Why a chosen recordings folder is refused.
    enum class Unavailable { missing, notWritable, readOnlyVolume, networkVolume };

    struct Default {
        std::filesystem::path url;
        bool operator==(const Default&) const = default;
    };
    struct Chosen {
        std::filesystem::path url;
        bool operator==(const Chosen&) const = default;
    };
    // `chosen` is the location that was tested, `defaultRoot` what is used in its place.
    struct Fallback {
        std::filesystem::path defaultRoot;
        std::filesystem::path chosen;
        Unavailable reason;
        bool operator==(const Fallback&) const = default;
    };
    using Value = std::variant<Default, Chosen, Fallback>;

    RecordingsFolder(Value value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    // The folder recordings are written into; the default root for a fallback.
    const std::filesystem::path& audioRoot() const;
    // The reason of a fallback.
    std::optional<Unavailable> unavailable() const;

    // No choice, or a choice naming the default root, is the default without any check; anything
    // else is tested by the probe and refused with the first reason that hits. Never fails.
    static RecordingsFolder resolve(const std::optional<RecordingsFolderChoice>& choice,
                                    const std::filesystem::path& defaultRoot,
                                    const RecordingsFolderProbe& probe);
    // Resolves the saved choice against the store's default root; FileError when there is no default
    // root to be had.
    static RecordingsFolder current(const UserDefaults& defaults, const RecordingsFolderProbe& probe);

    bool operator==(const RecordingsFolder&) const = default;

  private:
    Value value_;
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
