#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include <QtCore/QObject>

#include "settings/RuzoviredSettings.h"
#include "settings/store/SettingsBinding.h"

namespace ruzovired {

class UserDefaults;

// The Settings window's one way to the user's preferences. It publishes the whole value (the signal
// `settingsChanged` follows every change of `settings()`), and each single-field write reloads the
// stored preferences, applies the change, publishes, saves every preference and then tells its
// owner, in that order. A live store works over user defaults it does not own, which must outlive
// it; a fixed store never touches any and notifies nobody. Main thread only; nothing fails.
class RuzoviredSettingsStore final : public QObject {
    Q_OBJECT

  public:
    using ChangeCallback = std::function<void(const RuzoviredSettings&)>;

    RuzoviredSettingsStore(UserDefaults& defaults, ChangeCallback onChange);
    explicit RuzoviredSettingsStore(RuzoviredSettings fixed);

    const RuzoviredSettings& settings() const { return settings_; }
    // Replaces only the published value: nothing is stored and the owner is not told.
    void setSettings(RuzoviredSettings settings);

    template <typename Value>
    void set(Value RuzoviredSettings::*field, Value value) {
        RuzoviredSettings next = startValue();
        next.*field = std::move(value);
        if constexpr (std::is_same_v<Value, HaloPosition>) {
            if (field == &RuzoviredSettings::haloPosition) {
                dropAnchorsForPreset(next);
            }
        }
        finishWrite(std::move(next));
    }

    template <typename Value>
    SettingsBinding<Value> binding(Value RuzoviredSettings::*field) {
        return SettingsBinding<Value>{[this, field] { return settings_.*field; },
                                      [this, field](Value value) { set(field, std::move(value)); }};
    }

  signals:
    void settingsChanged();

  private:
    RuzoviredSettings startValue() const;
    static void dropAnchorsForPreset(RuzoviredSettings& next);
    void finishWrite(RuzoviredSettings next);

    RuzoviredSettings settings_;
    UserDefaults* defaults_ = nullptr;
    ChangeCallback onChange_;
};

}  // namespace ruzovired
