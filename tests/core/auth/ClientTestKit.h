#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "auth/CredentialItem.h"
#include "auth/CredentialStore.h"
#include "auth/CredentialStoreError.h"
#include "auth/HTTPTransport.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"

namespace ruzovired::testing {

// Keeps every event, for checks on what a component recorded.
class CapturingEventLog final : public RuzoviredEventLog {
  public:
    void record(const LogEvent& event) override {
        std::lock_guard guard(mutex_);
        events_.push_back(event);
    }
    std::vector<LogEvent> events() const {
        std::lock_guard guard(mutex_);
        return events_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<LogEvent> events_;
};

// A transport whose every answer comes from a function the test writes.
class FunctionTransport final : public HTTPTransport {
  public:
    using Body = std::function<HTTPResponse(const URLRequest&, std::stop_token)>;
    explicit FunctionTransport(Body body) : body_(std::move(body)) {}
    HTTPResponse send(const URLRequest& request, std::stop_token stop) override {
        return body_(request, stop);
    }

  private:
    Body body_;
};

// A credential store whose keyring cannot be reached: every operation fails.
class UnreachableCredentialStore final : public CredentialStore {
  public:
    void save(CredentialItem, std::string_view) override { throw CredentialStoreError::keyringUnreachable(); }
    std::optional<std::string> load(CredentialItem) override {
        throw CredentialStoreError::keyringUnreachable();
    }
    void deleteItem(CredentialItem) override { throw CredentialStoreError::keyringUnreachable(); }
};

// Saves a complete pairing: access and refresh token, device id and secret, org id.
inline void storePairing(CredentialStore& store, const std::string& accessToken = "at-1") {
    store.save(CredentialItem::accessToken, accessToken);
    store.save(CredentialItem::refreshToken, "rt-1");
    store.save(CredentialItem::deviceId, "dev-1");
    store.save(CredentialItem::deviceSecret, "secret-1");
    store.save(CredentialItem::orgId, "org-1");
}

// A provider answer carrying a new token pair.
inline HTTPResponse tokenAnswer(const std::string& accessToken, const std::string& refreshToken) {
    return HTTPResponse{
        200, R"({"access_token":")" + accessToken + R"(","refresh_token":")" + refreshToken + "\"}", {}};
}

}  // namespace ruzovired::testing
