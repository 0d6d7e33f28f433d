/*
 * Layers typed readers over a single key look-up: each checks the kind of the value before
 * converting it, so a missing key or wrong type surfaces as a SideDataDecodingError carrying the
 * key, not as an exception of the JSON library.
 */
#pragma once

// Typed look-ups of required keys for the capture side-data decoders. Only .cpp files include this.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "capture/encoding/SideDataDecodingError.h"

namespace ruzovired::jsonfields {

// The returned reference points into `object`, so it is valid only while that document lives
// unchanged. A key holding null counts as present and is left for the typed readers to refuse.
template <class Json>
const Json& require(const Json& object, const char* key) {
    if (!object.is_object()) {
        throw SideDataDecodingError(key, "expected an object holding \"" + std::string(key) + "\"");
    }
    auto found = object.find(key);
    if (found == object.end()) {
        throw SideDataDecodingError(key, "missing key \"" + std::string(key) + "\"");
    }
    return *found;
}

// Integers are accepted too: 48000 reads as 48000.0.
template <class Json>
double number(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_number()) {
        throw SideDataDecodingError(key, "\"" + std::string(key) + "\" is not a number");
    }
    return value.template get<double>();
}

template <class Json>
std::int64_t integer(const Json& object, const char* key) {
    const Json& value = require(object, key);
    // Tested first because is_number_integer() is also true for unsigned values. One that is too
    // large skips the branches below and ends at the throw.
    if (value.is_number_unsigned()) {
        // Above INT64_MAX an unsigned value would wrap to a negative one.
        const auto unsignedValue = value.template get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(unsignedValue);
        }
    } else if (value.is_number_integer()) {
        return value.template get<std::int64_t>();
    }
    // The bound stays under the int64 maximum of about 9.22e18, so the cast cannot overflow; 2.5
    // and 1e19 both end at the throw.
    if (value.is_number_float()) {
        const double real = value.template get<double>();
        // A whole number written with a fraction part (1.0) still reads as that integer.
        if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.0e18) {
            return static_cast<std::int64_t>(real);
        }
    }
    throw SideDataDecodingError(key, "\"" + std::string(key) + "\" is not an integer");
}

template <class Json>
std::string string(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_string()) {
        throw SideDataDecodingError(key, "\"" + std::string(key) + "\" is not a string");
    }
    return value.template get<std::string>();
}

// Gives a reference, so a long list is not copied; its elements are not checked here.
template <class Json>
const Json& array(const Json& object, const char* key) {
    const Json& value = require(object, key);
    if (!value.is_array()) {
        throw SideDataDecodingError(key, "\"" + std::string(key) + "\" is not an array");
    }
    return value;
}

}  // namespace ruzovired::jsonfields
