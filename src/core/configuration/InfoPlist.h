#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruzovired {

struct PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue, std::less<>>;

// The Info.plist entries the program reads itself.
namespace InfoPlistKey {
inline constexpr std::string_view bundleIdentifier = "CFBundleIdentifier";
inline constexpr std::string_view shortVersion = "CFBundleShortVersionString";
inline constexpr std::string_view bundleVersion = "CFBundleVersion";
inline constexpr std::string_view apiBaseURL = "ORVIKAPIBaseURL";
inline constexpr std::string_view supabaseURL = "ORVIKSupabaseURL";
inline constexpr std::string_view supabaseAnonKey = "ORVIKSupabaseAnonKey";
inline constexpr std::string_view updateFeedURL = "ORVIKUpdateFeedURL";
inline constexpr std::string_view updateFeedPublicKey = "ORVIKUpdateFeedPublicKey";
inline constexpr std::string_view updateAutomaticChecks = "ORVIKUpdateAutomaticChecks";
inline constexpr std::string_view defaultOrgId = "ORVIKDefaultOrgId";
inline constexpr std::string_view devVercelBypass = "ORVIKDevVercelBypass";
inline constexpr std::string_view updateChannel = "ORVIKUpdateChannel";
inline constexpr std::string_view gitSHA = "ORVIKGitSHA";
}  // namespace InfoPlistKey

// One value of a property list, of exactly the kind the file gave it: a number stays a number and
// is never read as text.
struct PlistValue {
    using Storage = std::variant<std::string, std::int64_t, double, bool, PlistArray, PlistDictionary>;

    PlistValue(std::string text) : value(std::move(text)) {}
    PlistValue(const char* text) : value(std::string(text)) {}
    PlistValue(std::int64_t number) : value(number) {}
    PlistValue(int number) : value(std::int64_t{number}) {}
    PlistValue(double number) : value(number) {}
    PlistValue(bool flag) : value(flag) {}
    PlistValue(PlistArray items) : value(std::move(items)) {}
    PlistValue(PlistDictionary entries) : value(std::move(entries)) {}

    bool operator==(const PlistValue&) const = default;

    Storage value;
};

// The entry's value when it is present and of kind T; nothing otherwise.
template <class T>
const T* plistEntry(const PlistDictionary& dictionary, std::string_view key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : std::get_if<T>(&found->second.value);
}

// An Info.plist that could not be read or is not a property list with a dictionary at its top.
class InfoPlistError : public std::runtime_error {
  public:
    InfoPlistError(std::optional<std::filesystem::path> path, std::string reason);

    const std::optional<std::filesystem::path>& path() const { return path_; }
    const std::string& reason() const { return reason_; }

  private:
    std::optional<std::filesystem::path> path_;
    std::string reason_;
};

// Reads XML property lists: strings, integers, reals, Booleans, arrays and dictionaries.
namespace InfoPlist {

// The top-level dictionary of the file. Throws InfoPlistError.
PlistDictionary load(const std::filesystem::path& path);

// The top-level dictionary of the XML text. Throws InfoPlistError.
PlistDictionary parse(std::string_view xml);

// Where the application's own Info.plist is: beside the executable, else in the installed share
// folder next to its bin folder; nothing when neither exists.
std::optional<std::filesystem::path> locate(const std::filesystem::path& executableDirectory);

}  // namespace InfoPlist

}  // namespace ruzovired
