#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace ruzovired {

// The fixed texts of a closed set of values. Specialise it with
//   static constexpr std::array<std::pair<T, std::string_view>, N> entries
// listing every value with its text, in declaration order.
template <class T>
struct RawValues;

template <class T>
concept HasRawValues = requires {
    RawValues<T>::entries;
};

// The text of a value; empty for a value the table does not list.
template <HasRawValues T>
constexpr std::string_view rawValue(const T& value) {
    for (const auto& [candidate, text] : RawValues<T>::entries) {
        if (candidate == value) {
            return text;
        }
    }
    return {};
}

// The value whose text is exactly `text`; nothing for any other text.
template <HasRawValues T>
constexpr std::optional<T> fromRawValue(std::string_view text) {
    for (const auto& [candidate, candidateText] : RawValues<T>::entries) {
        if (candidateText == text) {
            return candidate;
        }
    }
    return std::nullopt;
}

namespace detail {
template <class T, std::size_t... I>
constexpr std::array<T, sizeof...(I)> casesAt(std::index_sequence<I...> /*unused*/) {
    return {RawValues<T>::entries[I].first...};
}
}  // namespace detail

// Every value, in declaration order.
template <HasRawValues T>
constexpr auto allCases() {
    return detail::casesAt<T>(std::make_index_sequence<RawValues<T>::entries.size()>{});
}

}  // namespace ruzovired
