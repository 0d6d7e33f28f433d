#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>

#include "settings/login/LoginItemControlling.h"

namespace ruzovired {

// Mirrors the open-at-login entry for the General pane. The flag follows only what the system
// reports after each refresh, never the value asked for, so a refused registration leaves the
// switch off; a failure's text stays until a register or unregister succeeds or the entry is found
// enabled. Owns its controller; `changed` follows every refresh. Main thread only.
class LoginItemModel final : public QObject {
    Q_OBJECT

  public:
    explicit LoginItemModel(std::unique_ptr<LoginItemControlling> controller);

    bool isEnabled() const { return isEnabled_; }
    const std::optional<std::string>& errorText() const { return errorText_; }

    void refresh();
    void setEnabled(bool on);

  signals:
    void changed();

  private:
    bool isEnabled_ = false;
    std::optional<std::string> errorText_;
    std::unique_ptr<LoginItemControlling> controller_;
};

}  // namespace ruzovired
