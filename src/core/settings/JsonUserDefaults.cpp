/*
 * Holds the preferences as a JSON object in memory and mirrors it to one file. The constructor
 * loads the file once, and reads are then answered from memory. A change edits the object under
 * mutex_ and raises generation_; after that lock is released, persist() writes the file and
 * announceChange() runs. Comparing generation_ with writtenGeneration_ tells whether the disk lags
 * behind. Where both locks are needed, writeMutex_ is taken before mutex_.
 */
#include "settings/JsonUserDefaults.h"

#include <fmt/format.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "support/AtomicFile.h"
#include "support/Base64.h"
#include "support/FileError.h"
#include "support/JsonNesting.h"
#include "support/SetAside.h"
#include "support/XdgPaths.h"

namespace ruzovired {

using Json = nlohmann::json;

struct JsonUserDefaults::Document {
    Json members = Json::object();
};

namespace {

constexpr std::string_view kDataMember = "data";

// JSON has no kind for raw bytes, so they are wrapped: the bytes 0x68 0x69 become {"data":"aGk="}.
// The other alternatives convert directly.
Json toJson(const UserDefaultsValue& value) {
    if (const auto* data = std::get_if<UserDefaultsData>(&value)) {
        return Json{{kDataMember, base64Encode(*data)}};
    }
    return std::visit([](const auto& plain) { return Json(plain); }, value);
}

std::optional<UserDefaultsValue> fromJson(const Json& member) {
    switch (member.type()) {
        case Json::value_t::boolean:
            return UserDefaultsValue(member.get<bool>());
        case Json::value_t::number_integer:
            return UserDefaultsValue(member.get<std::int64_t>());
        // The parser gives non-negative integers this kind, so a plain 5 arrives here and becomes
        // a signed integer. 9223372036854775808 is one past the signed maximum and becomes a
        // double instead.
        case Json::value_t::number_unsigned: {
            const auto unsignedValue = member.get<std::uint64_t>();
            if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return UserDefaultsValue(static_cast<std::int64_t>(unsignedValue));
            }
            return UserDefaultsValue(static_cast<double>(unsignedValue));
        }
        case Json::value_t::number_float:
            return UserDefaultsValue(member.get<double>());
        case Json::value_t::string:
            return UserDefaultsValue(member.get<std::string>());
        case Json::value_t::object:
            if (member.size() == 1 && member.contains(kDataMember) && member[kDataMember].is_string()) {
                if (auto bytes = base64Decode(member[kDataMember].get_ref<const std::string&>())) {
                    return UserDefaultsValue(std::move(*bytes));
                }
            }
            // An object with a further member, or whose text is not valid Base64, reads as
            // nothing; the member itself stays in the document.
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::string serialised(const Json& json, int indent = -1) {
    // The replace handler keeps dump() from throwing on text that is not UTF-8. An indent of -1
    // gives one compact line.
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// What the file will hold for the value, so that a read before and after a restart agree.
Json asStored(const UserDefaultsValue& value) {
    // The round trip also gives numbers the kind the parser would choose, just as after a load.
    return parseBoundedJson(serialised(toJson(value)));
}

std::string describe(const FileError& error) {
    return fmt::format("{} failed: {}", error.operation(),
                       std::error_code(error.errorNumber(), std::system_category()).message());
}

// The members of the file; nothing when something stands there that cannot be read.
std::optional<Json> loadMembers(const std::filesystem::path& file, const SystemLog& log) {
    std::optional<std::string> bytes;
    try {
        bytes = readFileIfExists(file);
    } catch (const FileError& error) {
        log.error(fmt::format("preferences could not be read ({}); starting with none", describe(error)));
        return std::nullopt;
    }
    if (!bytes) {
        // A missing file yields an empty object rather than nothing, so the constructor does not
        // take it for an unreadable one.
        log.info("no preferences saved yet; starting with none");
        return Json::object();
    }
    Json parsed = parseBoundedJson(*bytes);
    if (parsed.is_discarded() || !parsed.is_object()) {
        log.error(
            "saved preferences are not a JSON object; starting with none, the file stays until the next "
            "change");
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

JsonUserDefaults::JsonUserDefaults(std::filesystem::path file)
    : file_(std::move(file)), log_("preferences"), document_(std::make_unique<Document>()) {
    auto members = loadMembers(file_, log_);
    unreadableOnDisk_ = !members;
    document_->members = members ? std::move(*members) : Json::object();
}

JsonUserDefaults::~JsonUserDefaults() = default;

std::optional<std::filesystem::path> JsonUserDefaults::standardFile() {
    if (auto folder = xdg::appConfigDir()) {
        return *folder / "defaults.json";
    }
    return std::nullopt;
}

std::optional<UserDefaultsValue> JsonUserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto& members = document_->members;
    if (auto found = members.find(key); found != members.end()) {
        return fromJson(*found);
    }
    return std::nullopt;
}

void JsonUserDefaults::setObject(std::string_view key, UserDefaultsValue value) {
    // Converted before locking, so encoding does not hold up readers.
    Json stored = asStored(value);
    {
        std::lock_guard lock(mutex_);
        auto& members = document_->members;
        auto found = members.find(key);
        // Compared as written, so 1 and 1.0 (or 0.0 and -0.0) still count as a change of value.
        if (found == members.end() || serialised(*found) != serialised(stored)) {
            members[std::string(key)] = std::move(stored);
            // Storing an equal value leaves the counter alone, so persist() has nothing to write
            // unless an earlier write failed. The change is announced either way.
            ++generation_;
        }
    }
    // Must stay outside the block above: persist() locks mutex_ itself, and a std::mutex cannot be
    // locked twice by one thread.
    persist();
    announceChange();
}

void JsonUserDefaults::removeObject(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        auto& members = document_->members;
        if (auto found = members.find(key); found != members.end()) {
            members.erase(found);
            ++generation_;
        }
    }
    persist();
    announceChange();
}

void JsonUserDefaults::persist() {
    std::lock_guard writing(writeMutex_);
    std::string bytes;
    std::uint64_t generation = 0;
    {
        // Only the snapshot is taken under mutex_, so readers do not wait for the disk. If two
        // threads raise the counter to 5 and then 6 before either gets here, the first writes 6
        // and the second finds it written and returns.
        std::lock_guard lock(mutex_);
        if (generation_ == writtenGeneration_) {
            return;
        }
        generation = generation_;
        bytes = serialised(document_->members, 2) + "\n";
    }
    try {
        if (unreadableOnDisk_) {
            // What the file held may still be recovered by hand; the new document must not destroy it.
            if (const auto aside = setAsideUnreadableIfPresent(file_)) {
                log_.info(fmt::format("unreadable preferences set aside as {}", aside->filename().string()));
            }
            // A FileError while setting aside skips this line and the write, so the next attempt
            // tries to set the file aside again.
            unreadableOnDisk_ = false;
        }
        if (file_.has_parent_path()) {
            createPrivateDirectories(file_.parent_path());
        }
        writeFileAtomically(file_, bytes, 0600);
        // Records the snapshot's number, since generation_ may have moved on during the write.
        writtenGeneration_ = generation;
    } catch (const FileError& error) {
        log_.error(fmt::format("preferences could not be saved ({}); kept in memory", describe(error)));
    }
}

}  // namespace ruzovired
