/*
 * Keeps the shown notices as one JSON object holding the owner and, under "notices", one object
 * for each identifier. Loading is lenient: a bad file gives an empty registry and a bad entry
 * costs only itself. Saving writes the same shape back and lets file errors through to the caller.
 * Whether loaded entries still apply is for the caller to settle by comparing the owner.
 */
#include "notifications/NotificationRegistry.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "support/AtomicFile.h"
#include "support/FileError.h"
#include "support/JsonNesting.h"

namespace ruzovired {
namespace {

// A missing category or user info is fine, but one of the wrong type rejects the whole entry, so
// no notice is kept with half its routing data.
std::optional<NotificationRegistry::Entry> registryEntry(const nlohmann::json& value) {
    if (!value.is_object())
        return std::nullopt;
    const auto id = value.find("id");
    // The range is checked on 64 bits before narrowing: 4294967295 passes, while 4294967296 would
    // otherwise wrap to 0 and name another notice. Negative, fractional and quoted ids are refused
    // as well.
    if (id == value.end() || !id->is_number_unsigned() ||
        id->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    NotificationRegistry::Entry entry;
    entry.serverId = id->get<std::uint32_t>();
    if (const auto category = value.find("category"); category != value.end()) {
        if (!category->is_string())
            return std::nullopt;
        entry.category = category->get<std::string>();
    }
    if (const auto info = value.find("userInfo"); info != value.end()) {
        if (!info->is_object())
            return std::nullopt;
        for (const auto& [key, text] : info->items()) {
            if (!text.is_string())
                return std::nullopt;
            entry.userInfo.emplace(key, text.get<std::string>());
        }
    }
    return entry;
}

}  // namespace

// A linear scan in identifier order; should two entries carry the same id, the first identifier
// wins.
std::optional<std::string> NotificationRegistry::identifierFor(std::uint32_t serverId) const {
    for (const auto& [identifier, entry] : shown) {
        if (entry.serverId == serverId)
            return identifier;
    }
    return std::nullopt;
}

NotificationRegistry NotificationRegistry::load(const std::filesystem::path& file) {
    NotificationRegistry registry;
    std::optional<std::string> text;
    try {
        text = readFileIfExists(file);
    } catch (const FileError&) {
        return registry;
    }
    if (!text)
        return registry;
    const auto json = parseBoundedJson(*text);
    if (!json.is_object())
        return registry;
    // An owner that is missing or not a string stays empty while the notices are still read.
    if (const auto owner = json.find("owner"); owner != json.end() && owner->is_string())
        registry.owner = owner->get<std::string>();
    const auto notices = json.find("notices");
    if (notices == json.end() || !notices->is_object())
        return registry;
    for (const auto& [identifier, value] : notices->items()) {
        if (auto entry = registryEntry(value))
            registry.shown.emplace(identifier, std::move(*entry));
    }
    return registry;
}

void NotificationRegistry::save(const std::filesystem::path& file) const {
    nlohmann::json notices = nlohmann::json::object();
    for (const auto& [identifier, entry] : shown) {
        nlohmann::json value{{"id", entry.serverId}, {"userInfo", entry.userInfo}};
        // Left out when there is none, so that loading gives back no category rather than an empty
        // one.
        if (entry.category)
            value["category"] = *entry.category;
        notices[identifier] = std::move(value);
    }
    const nlohmann::json json{{"owner", owner}, {"notices", std::move(notices)}};
    createPrivateDirectories(file.parent_path());
    // The replace handler swaps invalid UTF-8 in the texts for the replacement character; the
    // default handler would throw from dump().
    writeFileAtomically(file, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace ruzovired
