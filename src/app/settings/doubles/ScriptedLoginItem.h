#pragma once

#include <memory>
#include <optional>
#include <string>

#include "settings/login/LoginItemControlling.h"

namespace ruzovired {

// Test double: a login item whose status the test sets, which counts register and unregister calls
// and, when told, refuses them with the given text. The test keeps the shared state while the
// model owns the double. Main thread only.
class ScriptedLoginItem final : public LoginItemControlling {
  public:
    struct State {
        LoginItemStatus status = LoginItemStatus::notRegistered;
        // The status after a successful register or unregister; unchanged when none is set.
        std::optional<LoginItemStatus> statusAfterRegister;
        std::optional<LoginItemStatus> statusAfterUnregister;
        std::optional<std::string> refusal;
        int registerCalls = 0;
        int unregisterCalls = 0;
        int statusReads = 0;
    };

    explicit ScriptedLoginItem(std::shared_ptr<State> state) : state_(std::move(state)) {}

    LoginItemStatus status() const override;
    void registerItem() override;
    void unregisterItem() override;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace ruzovired
