#include "consent/JsonStringText.h"

#include <nlohmann/json.hpp>

#include "support/StrictJson.h"

namespace ruzovired {

void appendJsonString(std::string& text, std::string_view value) {
    // Printable ASCII with nothing to escape comes out as it stands; everything else goes through
    // the writer itself.
    bool plain = true;
    for (const char c : value) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '/') {
            plain = false;
            break;
        }
    }
    if (plain) {
        text += '"';
        text += value;
        text += '"';
    } else {
        text += strictjson::serialize(nlohmann::ordered_json(std::string(value)));
    }
}

}  // namespace ruzovired
