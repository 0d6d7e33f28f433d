#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "support/RawValue.h"

namespace ruzovired {

// One coaching item of a meeting: a sentence for the user, the quoted words it rests on and the
// workspace item it stands for. A plain value, equal field by field. Only ever read from the feed:
// keys are matched exactly, keys nobody asks for are ignored.
struct Whisper {
    enum class Kind { overdueCommitment, droppedCommitment, dealRisk };

    // The workspace item behind a whisper: a task or a signal, named by its id.
    struct Ref {
        enum class Case { task, signal };

        static Ref task(std::string id) { return Ref{Case::task, std::move(id)}; }
        static Ref signal(std::string id) { return Ref{Case::signal, std::move(id)}; }

        // {"taskId"} or {"signalId"}: exactly one of the two with a text value (null counts as
        // absent). strictjson::DecodingError "ref needs exactly one id" otherwise, or for an id
        // that is not a text.
        static Ref decode(const nlohmann::json& value, const std::string& path = {});

        Case kind = Case::task;
        std::string id{};

        bool operator==(const Ref&) const = default;
    };

    Kind kind = Kind::overdueCommitment;
    std::string text{};
    std::string quote{};
    std::optional<std::string> speaker{};
    // The quote's date as the server wrote it.
    std::optional<std::string> sourceDate{};
    std::optional<double> offsetSeconds{};
    // When the item is due, as the server wrote it.
    std::optional<std::string> due{};
    Ref ref{};
    std::int64_t rank = 0;

    // One whisper object; strictjson::DecodingError for a missing "kind", "text", "quote", "ref" or
    // "rank", a kind outside the three known texts (exact case), a value of the wrong type or a
    // "rank" that is not a whole number.
    static Whisper decode(const nlohmann::json& value, const std::string& path = {});

    bool operator==(const Whisper&) const = default;
};

template <>
struct RawValues<Whisper::Kind> {
    static constexpr auto entries = std::to_array<std::pair<Whisper::Kind, std::string_view>>({
        {Whisper::Kind::overdueCommitment, "overdue_commitment"},
        {Whisper::Kind::droppedCommitment, "dropped_commitment"},
        {Whisper::Kind::dealRisk, "deal_risk"},
    });
};

}  // namespace ruzovired
