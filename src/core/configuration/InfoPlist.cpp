/*
 * Converts an XML property list into nested values that own their text, so nothing refers to the
 * parsed document afterwards. pugixml builds the tree, the top level is checked, and then the
 * value, array and dictionary readers call one another down through it. A problem found in the
 * text is thrown as an internal exception carrying only a reason. The two public entry points
 * catch it and rethrow it as InfoPlistError, with the path when the text came from a file.
 */
#include "InfoPlist.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <charconv>
#include <system_error>

#include "support/AtomicFile.h"
#include "support/FileError.h"
#include "support/JsonNesting.h"
#include "support/Text.h"

namespace ruzovired {

namespace {

// Thrown while walking the tree; the caller adds where the text came from.
struct MalformedPlist {
    std::string reason;
};

// Every piece of character data of the element, so that entities and CDATA sections between
// pieces do not cut the value short.
std::string textOf(const pugi::xml_node& element) {
    std::string text;
    for (const auto& child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        } else if (child.type() == pugi::node_element) {
            // Skipping a nested element would silently join the text around it: "a<b/>c" would
            // read as "ac".
            throw MalformedPlist{fmt::format("<{}> inside <{}>", child.name(), element.name())};
        }
    }
    return text;
}

// The whole trimmed text must be one decimal number within the range of the type. For an integer,
// "0x10" is refused because parsing stops at the "x", before the end of the text.
template <class Number>
Number numberOf(const pugi::xml_node& element) {
    const std::string text = textOf(element);
    std::string_view digits = trimAsciiWhitespace(text);
    // std::from_chars accepts a minus sign but no plus, so "+5" needs its sign removed first.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    Number number{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
        throw MalformedPlist{fmt::format("<{}> holds \"{}\"", element.name(), text)};
    }
    return number;
}

// `depth` counts the arrays and dictionaries around the element, the top-level one included.
PlistValue valueOf(const pugi::xml_node& element, std::size_t depth);

// The depth is passed on unchanged because valueOf has already counted this array.
PlistArray arrayOf(const pugi::xml_node& element, std::size_t depth) {
    PlistArray items;
    for (const auto& child : element.children()) {
        if (child.type() == pugi::node_element) {
            items.push_back(valueOf(child, depth));
        }
    }
    return items;
}

// Keys and values must alternate. An empty pendingKey means a key is due, a set one means its
// value is. Two keys in a row fail in valueOf, which does not know the element <key>.
PlistDictionary dictionaryOf(const pugi::xml_node& element, std::size_t depth) {
    PlistDictionary entries;
    std::optional<std::string> pendingKey;
    for (const auto& child : element.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (!pendingKey) {
            if (std::string_view(child.name()) != "key") {
                throw MalformedPlist{fmt::format("<{}> where a <key> belongs", child.name())};
            }
            pendingKey = textOf(child);
            continue;
        }
        // A repeated key would make the file mean two things; refuse it rather than pick one.
        if (!entries.emplace(*pendingKey, valueOf(child, depth)).second) {
            throw MalformedPlist{fmt::format("the key \"{}\" appears twice", *pendingKey)};
        }
        pendingKey.reset();
    }
    // A key still waiting after the last element never got its value.
    if (pendingKey) {
        throw MalformedPlist{fmt::format("the key \"{}\" has no value", *pendingKey)};
    }
    return entries;
}

// The depth is tested before descending, which bounds the recursion however deeply the file nests.
// With a limit of N, the Nth nested container is still read and the next one is refused.
PlistValue valueOf(const pugi::xml_node& element, std::size_t depth) {
    const std::string_view name = element.name();
    if ((name == "array" || name == "dict") && depth >= kDocumentNestingLimit) {
        throw MalformedPlist{fmt::format("nested deeper than {} levels", kDocumentNestingLimit)};
    }
    if (name == "string") {
        return textOf(element);
    }
    if (name == "integer") {
        return numberOf<std::int64_t>(element);
    }
    if (name == "real") {
        return numberOf<double>(element);
    }
    if (name == "true" || name == "false") {
        return name == "true";
    }
    if (name == "array") {
        return arrayOf(element, depth + 1);
    }
    if (name == "dict") {
        return dictionaryOf(element, depth + 1);
    }
    throw MalformedPlist{fmt::format("unsupported element <{}>", name)};
}

PlistDictionary topLevelDictionary(std::string_view xml) {
    pugi::xml_document document;
    // Keeps a string of only spaces as written instead of dropping it as layout.
    const auto parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed) {
        throw MalformedPlist{fmt::format("{} at offset {}", parsed.description(), parsed.offset)};
    }
    const auto root = document.document_element();
    if (std::string_view(root.name()) != "plist") {
        throw MalformedPlist{"the document is not a <plist>"};
    }
    // Gathers the elements first so that none and more than one are refused alike.
    std::vector<pugi::xml_node> topLevel;
    for (const auto& child : root.children()) {
        if (child.type() == pugi::node_element) {
            topLevel.push_back(child);
        }
    }
    if (topLevel.size() != 1 || std::string_view(topLevel.front().name()) != "dict") {
        throw MalformedPlist{"the top level is not one <dict>"};
    }
    // Starts at 1 because this dictionary is itself a level and does not pass through valueOf,
    // where the others are counted.
    return dictionaryOf(topLevel.front(), 1);
}

std::string describe(const std::optional<std::filesystem::path>& path, const std::string& reason) {
    if (path) {
        return fmt::format("Info.plist at {} could not be read: {}", path->string(), reason);
    }
    return fmt::format("Info.plist could not be read: {}", reason);
}

}  // namespace

// The message is built from both arguments before the members take them over, since the base class
// is initialised first.
InfoPlistError::InfoPlistError(std::optional<std::filesystem::path> path, std::string reason)
    : std::runtime_error(describe(path, reason)), path_(std::move(path)), reason_(std::move(reason)) {}

namespace InfoPlist {

// A read failure, an absent file and malformed text all surface as InfoPlistError with this path,
// so a caller has one type to catch and tells them apart by the reason.
PlistDictionary load(const std::filesystem::path& path) {
    std::optional<std::string> bytes;
    try {
        bytes = readFileIfExists(path);
    } catch (const FileError& error) {
        throw InfoPlistError(path, error.what());
    }
    if (!bytes) {
        throw InfoPlistError(path, "no such file");
    }
    try {
        return topLevelDictionary(*bytes);
    } catch (const MalformedPlist& malformed) {
        throw InfoPlistError(path, malformed.reason);
    }
}

PlistDictionary parse(std::string_view xml) {
    try {
        return topLevelDictionary(xml);
    } catch (const MalformedPlist& malformed) {
        throw InfoPlistError(std::nullopt, malformed.reason);
    }
}

// The first match wins, so a file beside the executable hides the installed one. The path comes
// back unnormalised: from "/usr/bin" the second candidate keeps its "..".
std::optional<std::filesystem::path> locate(const std::filesystem::path& executableDirectory) {
    for (const auto& candidate : {executableDirectory / "Info.plist",
                                  executableDirectory / ".." / "share" / "orvik-ruzovired" / "Info.plist"}) {
        // With an error code the check does not throw on a file system error; a candidate that
        // cannot be examined counts as not found and the search goes on.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(candidate, ignored)) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace InfoPlist

}  // namespace ruzovired
