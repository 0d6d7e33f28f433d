/*
 * Reads and writes typed preference values on top of a store's object and setObject, and tells the
 * whole process about changes. The typed readers fetch the variant through object and hand out a
 * value only if it holds the requested type; the typed writers wrap theirs and pass it to
 * setObject. Observers sit in one registry shared by all stores, guarded by its mutex.
 * observeChanges adds an entry and returns a handle with its id, and destroying that handle erases
 * the entry.
 */
#include "settings/UserDefaults.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace ruzovired {
namespace {

struct UserDefaultsObservers {
    std::mutex mutex;
    // Ids start at 1 because 0 marks a handle that holds no registration, such as a
    // default-constructed or moved-from one.
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::shared_ptr<const std::function<void()>>> observers;
};

UserDefaultsObservers& userDefaultsObservers() {
    static UserDefaultsObservers registry;
    return registry;
}

void unregisterUserDefaultsObserver(std::uint64_t id) {
    if (id == 0) {
        return;
    }
    auto& registry = userDefaultsObservers();
    std::lock_guard lock(registry.mutex);
    registry.observers.erase(id);
}

// The match is on the exact alternative with no conversion: a stored integer 1 asked for as bool
// gives nothing.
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

UserDefaults::ChangeObservation::~ChangeObservation() {
    unregisterUserDefaultsObserver(id_);
}

UserDefaults::ChangeObservation::ChangeObservation(ChangeObservation&& other) noexcept
    : id_(std::exchange(other.id_, 0)) {}

UserDefaults::ChangeObservation& UserDefaults::ChangeObservation::operator=(
    ChangeObservation&& other) noexcept {
    // Without this check a move onto itself would unregister the live observer and leave the
    // handle empty.
    if (this != &other) {
        unregisterUserDefaultsObserver(id_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

UserDefaults::ChangeObservation UserDefaults::observeChanges(std::function<void()> observer) {
    auto& registry = userDefaultsObservers();
    std::lock_guard lock(registry.mutex);
    const auto id = registry.nextId++;
    registry.observers.emplace(id, std::make_shared<const std::function<void()>>(std::move(observer)));
    return ChangeObservation(id);
}

void UserDefaults::announceChange() {
    // The shared pointers are copied under the lock and called after it is released. An observer
    // can therefore register or drop observers without locking the mutex twice, and a function
    // erased meanwhile stays alive until its call ends.
    std::vector<std::shared_ptr<const std::function<void()>>> observers;
    {
        auto& registry = userDefaultsObservers();
        std::lock_guard lock(registry.mutex);
        observers.reserve(registry.observers.size());
        for (const auto& [id, observer] : registry.observers) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        (*observer)();
    }
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
    return held<bool>(object(key));
}

std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const {
    return held<std::int64_t>(object(key));
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    const auto value = object(key);
    // Integers are tried first and widened, so a stored 3 reads as 3.0, while a Boolean or a text
    // still gives nothing.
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
