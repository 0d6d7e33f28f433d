#include "settings/UserDefaults.h"

#include <utility>

namespace ruzovired {
namespace {

template <class T>
std::optional<T> held(const std::optional<UserDefaultsValue>& value) {
    if (value) {
        if (const T* typed = std::get_if<T>(&*value)) {
            return *typed;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
    return held<bool>(object(key));
}

std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const {
    return held<std::int64_t>(object(key));
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    const auto value = object(key);
    if (auto integer = held<std::int64_t>(value)) {
        return static_cast<double>(*integer);
    }
    return held<double>(value);
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
    return held<std::string>(object(key));
}

std::optional<UserDefaultsData> UserDefaults::dataValue(std::string_view key) const {
    return held<UserDefaultsData>(object(key));
}

void UserDefaults::setBool(std::string_view key, bool value) {
    setObject(key, UserDefaultsValue(value));
}

void UserDefaults::setInteger(std::string_view key, std::int64_t value) {
    setObject(key, UserDefaultsValue(value));
}

void UserDefaults::setDouble(std::string_view key, double value) {
    setObject(key, UserDefaultsValue(value));
}

void UserDefaults::setString(std::string_view key, std::string value) {
    setObject(key, UserDefaultsValue(std::in_place_type<std::string>, std::move(value)));
}

void UserDefaults::setData(std::string_view key, UserDefaultsData value) {
    setObject(key, UserDefaultsValue(std::in_place_type<UserDefaultsData>, std::move(value)));
}

}  // namespace ruzovired
