#include "support/StrictJson.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/CheckedInstant.h"
#include "support/Counter.h"
#include "support/JsonNesting.h"

namespace ruzovired::strictjson {
namespace {

constexpr std::size_t kDateLength = 20;  // "YYYY-MM-DDTHH:MM:SSZ"

// The digits at [from, from + count) as a number; nothing when any of them is not a digit.
std::optional<int> digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool separatorsInPlace(std::string_view text) {
    return text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' && text[16] == ':' &&
           text[19] == 'Z';
}

void checkFinite(const nlohmann::ordered_json& value) {
    if (value.is_number_float() && !std::isfinite(value.get<double>())) {
        throw EncodingError("a number JSON cannot carry (infinite or not a number)");
    }
    if (value.is_structured()) {
        for (const auto& element : value) {
            checkFinite(element);
        }
    }
}

// nlohmann never escapes "/", and outside strings the text of a JSON document holds none.
std::string escapeSlashes(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '/') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63

}  // namespace

DecodingError::DecodingError(std::string path, std::string description)
    : std::runtime_error(path.empty() ? description : path + ": " + description),
      path_(std::move(path)),
      description_(std::move(description)) {}

std::optional<std::int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double real = value.get<double>();
        if (std::isfinite(real) && std::trunc(real) == real && real >= -kInt64Bound && real < kInt64Bound) {
            return static_cast<std::int64_t>(real);
        }
    }
    return std::nullopt;
}

std::string formatDate(Instant instant) {
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(instant);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss time{seconds - day};
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::optional<Instant> parseDate(std::string_view text) {
    using namespace std::chrono;
    if (text.size() != kDateLength || !separatorsInPlace(text)) {
        return std::nullopt;
    }
    const auto y = digitsAt(text, 0, 4), mo = digitsAt(text, 5, 2), d = digitsAt(text, 8, 2);
    const auto h = digitsAt(text, 11, 2), mi = digitsAt(text, 14, 2), s = digitsAt(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) {
        return std::nullopt;
    }
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    return checkedInstant(date, hours(*h) + minutes(*mi) + seconds(*s), milliseconds(0), minutes(0));
}

nlohmann::json parse(std::string_view text) {
    if (nestsTooDeep(text)) {
        throw DecodingError({}, fmt::format("nested deeper than {} levels", kDocumentNestingLimit));
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError({}, std::string("not JSON: ") + error.what());
    }
}

std::string serialize(const nlohmann::ordered_json& value) {
    checkFinite(value);
    return escapeSlashes(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

ObjectReader::ObjectReader(const nlohmann::json& value, std::string path)
    : value_(&value), path_(std::move(path)) {
    if (!value.is_object()) {
        throw DecodingError(path_, "expected an object");
    }
}

const nlohmann::json* ObjectReader::find(std::string_view key) const {
    auto found = value_->find(key);
    if (found == value_->end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

const nlohmann::json& ObjectReader::require(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr) {
        fail(key, "missing");
    }
    return *value;
}

std::string ObjectReader::string(std::string_view key) const {
    const auto& value = require(key);
    if (!value.is_string()) {
        fail(key, "expected a string");
    }
    return value.get<std::string>();
}

std::optional<std::string> ObjectReader::optionalString(std::string_view key) const {
    return find(key) ? std::optional(string(key)) : std::nullopt;
}

std::int64_t ObjectReader::integer(std::string_view key) const {
    const auto& value = require(key);
    auto whole = wholeNumber(value);
    if (!whole) {
        fail(key, "expected a whole number within 64 bits");
    }
    return *whole;
}

std::optional<std::int64_t> ObjectReader::optionalInteger(std::string_view key) const {
    return find(key) ? std::optional(integer(key)) : std::nullopt;
}

std::int64_t ObjectReader::counter(std::string_view key) const {
    const auto count = integer(key);
    if (count < 0 || count > kCounterLimit) {
        fail(key, fmt::format("expected a count from 0 to {}", kCounterLimit));
    }
    return count;
}

double ObjectReader::number(std::string_view key) const {
    const auto& value = require(key);
    if (!value.is_number()) {
        fail(key, "expected a number");
    }
    return value.get<double>();
}

std::optional<double> ObjectReader::optionalNumber(std::string_view key) const {
    return find(key) ? std::optional(number(key)) : std::nullopt;
}

bool ObjectReader::boolean(std::string_view key) const {
    const auto& value = require(key);
    if (!value.is_boolean()) {
        fail(key, "expected true or false");
    }
    return value.get<bool>();
}

std::optional<bool> ObjectReader::optionalBoolean(std::string_view key) const {
    return find(key) ? std::optional(boolean(key)) : std::nullopt;
}

Instant ObjectReader::date(std::string_view key) const {
    auto text = string(key);
    auto instant = parseDate(text);
    if (!instant) {
        fail(key, "\"" + text + "\" is not a date of the form YYYY-MM-DDTHH:MM:SSZ");
    }
    return *instant;
}

std::optional<Instant> ObjectReader::optionalDate(std::string_view key) const {
    return find(key) ? std::optional(date(key)) : std::nullopt;
}

Uuid ObjectReader::uuid(std::string_view key) const {
    auto text = string(key);
    auto parsed = Uuid::parse(text);
    if (!parsed) {
        fail(key, "\"" + text + "\" is not a UUID");
    }
    return *parsed;
}

std::optional<Uuid> ObjectReader::optionalUuid(std::string_view key) const {
    return find(key) ? std::optional(uuid(key)) : std::nullopt;
}

ObjectReader ObjectReader::object(std::string_view key) const {
    return ObjectReader(require(key), pathOf(key));
}

std::optional<ObjectReader> ObjectReader::optionalObject(std::string_view key) const {
    return find(key) ? std::optional(object(key)) : std::nullopt;
}

std::optional<std::vector<std::string>> ObjectReader::optionalStringArray(std::string_view key) const {
    const auto* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_array()) {
        fail(key, "expected an array");
    }
    std::vector<std::string> texts;
    texts.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_string()) {
            fail(key, "expected an array of strings");
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::vector<ObjectReader> ObjectReader::objectArray(std::string_view key) const {
    const auto& value = require(key);
    if (!value.is_array()) {
        fail(key, "expected an array");
    }
    std::vector<ObjectReader> readers;
    readers.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        readers.emplace_back(value[index], pathOf(key) + "." + std::to_string(index));
    }
    return readers;
}

std::string ObjectReader::pathOf(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

void ObjectReader::fail(std::string_view key, const std::string& description) const {
    throw DecodingError(pathOf(key), description);
}

ObjectWriter::ObjectWriter(nlohmann::ordered_json& target) : target_(&target) {
    target = nlohmann::ordered_json::object();
}

void ObjectWriter::string(std::string_view key, std::string_view value) {
    (*target_)[std::string(key)] = std::string(value);
}

void ObjectWriter::integer(std::string_view key, std::int64_t value) {
    (*target_)[std::string(key)] = value;
}

void ObjectWriter::number(std::string_view key, double value) {
    (*target_)[std::string(key)] = value;
}

void ObjectWriter::boolean(std::string_view key, bool value) {
    (*target_)[std::string(key)] = value;
}

void ObjectWriter::date(std::string_view key, Instant value) {
    string(key, formatDate(value));
}

void ObjectWriter::uuid(std::string_view key, const Uuid& value) {
    string(key, value.string());
}

void ObjectWriter::stringArray(std::string_view key, const std::vector<std::string_view>& values) {
    auto array = nlohmann::ordered_json::array();
    for (auto text : values) {
        array.push_back(std::string(text));
    }
    (*target_)[std::string(key)] = std::move(array);
}

void ObjectWriter::value(std::string_view key, const nlohmann::ordered_json& value) {
    (*target_)[std::string(key)] = value;
}

void ObjectWriter::object(std::string_view key, const std::function<void(ObjectWriter&)>& fill) {
    nlohmann::ordered_json nested;
    ObjectWriter writer(nested);
    fill(writer);
    (*target_)[std::string(key)] = std::move(nested);
}

}  // namespace ruzovired::strictjson
