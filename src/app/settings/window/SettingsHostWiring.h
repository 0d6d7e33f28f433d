#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "library/model/LibraryWindowModel.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired {

class HotKeyRegistrar;
class MenuBarModel;
class UserDefaults;

// What the Settings window's host is made from in the running application: the central model's
// preferences, feed, grants and openers, the login item in the user's autostart folder, whether the
// status item's registrar can take the record-now chord, and the meetings list over the live
// recordings folder. Every closure holds the model weakly and does
// nothing once it is gone. Main thread only.
struct SettingsHostWiring {
    static SettingsWindowHost::Dependencies production(MenuBarModel& model,
                                                       std::shared_ptr<UserDefaults> defaults,
                                                       const HotKeyRegistrar& hotKeys);
    // The Meetings pane's library model over the folder the preferences name.
    static LibraryWindowModel::Dependencies library(MenuBarModel& model,
                                                    std::shared_ptr<UserDefaults> defaults);
    // The licence notices beside the program or in its share folder; nothing when neither exists.
    static std::optional<std::filesystem::path> thirdPartyNotices(const std::filesystem::path& programFolder);
};

}  // namespace ruzovired
