#pragma once

#include <map>
#include <mutex>
#include <string>

#include "settings/UserDefaults.h"

namespace ruzovired {

// Preferences that live only as long as the object: for tests and for fixed settings.
class InMemoryUserDefaults final : public UserDefaults {
  public:
    std::optional<UserDefaultsValue> object(std::string_view key) const override;
    void setObject(std::string_view key, UserDefaultsValue value) override;
    void removeObject(std::string_view key) override;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, UserDefaultsValue, std::less<>> values_;
};

}  // namespace ruzovired
