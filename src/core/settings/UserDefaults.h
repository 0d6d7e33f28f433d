#pragma once

#include <cstdint>
#include <functional>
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
//
// Every store announces each `setObject` and `removeObject` to the process's change observers, after
// the change and outside its own lock, on the thread that made it (whether or not a value changed).
class UserDefaults {
  public:
    // Keeps one change observer registered; destroying it unregisters the observer. An
    // announcement already under way on another thread may still reach the observer once, so an
    // observer holds only what outlives it (a weak reference, an executor).
    class ChangeObservation {
      public:
        ChangeObservation() = default;
        explicit ChangeObservation(std::uint64_t id) : id_(id) {}
        ~ChangeObservation();
        ChangeObservation(ChangeObservation&& other) noexcept;
        ChangeObservation& operator=(ChangeObservation&& other) noexcept;
        ChangeObservation(const ChangeObservation&) = delete;
        ChangeObservation& operator=(const ChangeObservation&) = delete;

      private:
        std::uint64_t id_ = 0;
    };

    virtual ~UserDefaults() = default;

    // Registers an observer of every change made through any store of this process.
    [[nodiscard]] static ChangeObservation observeChanges(std::function<void()> observer);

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

  protected:
    // Called by every store after each setObject and removeObject, with no lock of its own held.
    static void announceChange();
};

}  // namespace ruzovired
