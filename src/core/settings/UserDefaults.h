#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ruzovired {

using UserDefaultsData = std::vector<std::uint8_t>;

// One stored preference value. The kinds stay apart: a Boolean is never read as a number, a text
// never as a Boolean, and an integer stays an integer.
using UserDefaultsValue = std::variant<bool, std::int64_t, double, std::string, UserDefaultsData>;

// The application's key-value preference store, shared by every subsystem and safe to use from any
// thread. The typed readers give nothing when the key is absent or holds another kind.
class UserDefaults {
  public:
    virtual ~UserDefaults() = default;

    // The value under the key; nothing when absent or of a kind the store does not model.
    virtual std::optional<UserDefaultsValue> object(std::string_view key) const = 0;
    virtual void setObject(std::string_view key, UserDefaultsValue value) = 0;
    virtual void removeObject(std::string_view key) = 0;

    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    // Integers read as numbers too.
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<UserDefaultsData> dataValue(std::string_view key) const;

    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string value);
    void setData(std::string_view key, UserDefaultsData value);
};

}  // namespace ruzovired
