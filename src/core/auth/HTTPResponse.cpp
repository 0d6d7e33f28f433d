/*
 * Answers two questions about a received HTTP response: which error code its JSON body carries,
 * and what a header holds when the letter case of its name is not known.
 */
#include "auth/HTTPResponse.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "support/JsonNesting.h"

namespace ruzovired {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // std::tolower is undefined for negative values, hence the unsigned char parameters. The
    // four-iterator std::equal makes texts of different length unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::optional<std::string> HTTPResponse::errorMessage() const {
    const auto json = parseBoundedJson(body);
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto found = json.find("error");
    if (found == json.end() || !found->is_string()) {
        return std::nullopt;
    }
    auto code = found->get<std::string>();
    if (code.empty()) {
        return std::nullopt;
    }
    return code;
}

std::optional<std::string> HTTPResponse::header(std::string_view name) const {
    if (const auto exact = headers.find(std::string(name)); exact != headers.end()) {
        return exact->second;
    }
    // Map order decides between keys that differ only in case: for "retry-after", a key
    // "RETRY-AFTER" is found before "Retry-After".
    for (const auto& [key, value] : headers) {
        if (equalIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
