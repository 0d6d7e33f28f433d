#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "RawValue.h"
#include "support/Uuid.h"

// The one strict reading and writing of the application's own JSON records (recording metadata,
// consent and owed-request files). Writing is compact, keeps the order in which keys were put,
// escapes "/" as "\/" and refuses numbers JSON cannot carry. Reading looks keys up by name: a
// required key that is missing or null fails, an optional one that is missing or null is absent,
// and a value of the wrong type, a fraction or an out-of-range number where an integer belongs, a
// UUID or date that does not parse, or a text outside an enumeration's list fails. Keys nobody asks
// for are ignored.
namespace ruzovired::strictjson {

using Instant = std::chrono::system_clock::time_point;

// A record that does not read. `path` names the failing value ("upload.me.uploadId"; empty for the
// document itself).
class DecodingError : public std::runtime_error {
  public:
    DecodingError(std::string path, std::string description);

    const std::string& path() const { return path_; }
    const std::string& description() const { return description_; }

  private:
    std::string path_;
    std::string description_;
};

// A value that cannot be written as JSON (an infinite number or not-a-number).
class EncodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "2025-03-14T09:26:53Z": UTC, whole seconds (a fraction is dropped, rounding towards the past).
std::string formatDate(Instant instant);
// Exactly that form: four-digit year, a real calendar day, hours 00-23, minutes and seconds 00-59,
// "Z", an instant the system clock can hold. Nothing for anything else.
std::optional<Instant> parseDate(std::string_view text);

// The value as a 64-bit integer: an integer in range, or a number with no fraction that fits.
// Nothing for any other value.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);

// The whole document; DecodingError when it is not JSON or nests deeper than kDocumentNestingLimit.
nlohmann::json parse(std::string_view text);
// The compact text of the value. Text that is not UTF-8 has its bad bytes replaced by U+FFFD.
// EncodingError when the value holds a non-finite number.
std::string serialize(const nlohmann::ordered_json& value);

// Reads the keys of one JSON object. Holds a reference: the value must outlive the reader.
class ObjectReader {
  public:
    // DecodingError when the value is not an object.
    ObjectReader(const nlohmann::json& value, std::string path = {});

    // The value under the key; null when the key is missing or holds null.
    const nlohmann::json* find(std::string_view key) const;
    // As find, but DecodingError when there is nothing.
    const nlohmann::json& require(std::string_view key) const;

    std::string string(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    // A whole number from 0 to kCounterLimit.
    std::int64_t counter(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    Instant date(std::string_view key) const;
    std::optional<Instant> optionalDate(std::string_view key) const;
    Uuid uuid(std::string_view key) const;
    std::optional<Uuid> optionalUuid(std::string_view key) const;
    ObjectReader object(std::string_view key) const;
    std::optional<ObjectReader> optionalObject(std::string_view key) const;
    std::optional<std::vector<std::string>> optionalStringArray(std::string_view key) const;
    // The objects of a required array, each reader's path ending in its index ("items.2").
    std::vector<ObjectReader> objectArray(std::string_view key) const;

    template <HasRawValues E>
    E enumeration(std::string_view key) const {
        return toEnumeration<E>(key, string(key));
    }
    template <HasRawValues E>
    std::optional<E> optionalEnumeration(std::string_view key) const {
        auto text = optionalString(key);
        return text ? std::optional<E>(toEnumeration<E>(key, *text)) : std::nullopt;
    }
    template <HasRawValues E>
    std::optional<std::vector<E>> optionalEnumerationArray(std::string_view key) const {
        auto texts = optionalStringArray(key);
        if (!texts) {
            return std::nullopt;
        }
        std::vector<E> values;
        values.reserve(texts->size());
        for (const auto& text : *texts) {
            values.push_back(toEnumeration<E>(key, text));
        }
        return values;
    }

    // The path of a key below this object, for error texts.
    std::string pathOf(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, const std::string& description) const;

  private:
    template <HasRawValues E>
    E toEnumeration(std::string_view key, const std::string& text) const {
        if (auto value = fromRawValue<E>(text)) {
            return *value;
        }
        fail(key, "\"" + text + "\" is not one of the known values");
    }

    const nlohmann::json* value_;
    std::string path_;
};

// Puts keys into one JSON object, in the order of the calls.
class ObjectWriter {
  public:
    // The target becomes an empty object.
    explicit ObjectWriter(nlohmann::ordered_json& target);

    void string(std::string_view key, std::string_view value);
    void integer(std::string_view key, std::int64_t value);
    void number(std::string_view key, double value);
    void boolean(std::string_view key, bool value);
    void date(std::string_view key, Instant value);
    void uuid(std::string_view key, const Uuid& value);
    void stringArray(std::string_view key, const std::vector<std::string_view>& values);
    void value(std::string_view key, const nlohmann::ordered_json& value);
    // A nested object filled by `fill`.
    void object(std::string_view key, const std::function<void(ObjectWriter&)>& fill);

    template <HasRawValues E>
    void enumeration(std::string_view key, E value) {
        string(key, rawValue(value));
    }
    template <HasRawValues E>
    void enumerationArray(std::string_view key, const std::vector<E>& values) {
        std::vector<std::string_view> texts;
        texts.reserve(values.size());
        for (const auto& value : values) {
            texts.push_back(rawValue(value));
        }
        stringArray(key, texts);
    }

  private:
    nlohmann::ordered_json* target_;
};

}  // namespace ruzovired::strictjson
