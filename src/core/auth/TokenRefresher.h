#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "auth/HTTPResponse.h"
#include "auth/RefreshError.h"
#include "auth/RefreshedTokens.h"
#include "support/SingleFlight.h"

namespace ruzovired {

class CredentialStore;
class MonotonicClock;
class RuzoviredEventLog;

// How long after the first send of a refresh token the same token may be sent again after a lost
// answer, in seconds.
inline constexpr double kRefreshReuseToleranceWindow = 10.0;

// The one place that exchanges the stored refresh token for new tokens. However many callers see a
// refused access token together, one exchange runs; a caller whose request predates the latest
// refresh gets its tokens without another exchange; the new tokens are stored and read back before
// anyone uses them. Hold it in a shared_ptr (create()): the running exchange holds it weakly.
class TokenRefresher : public std::enable_shared_from_this<TokenRefresher> {
  public:
    // Sends exactly one refresh request carrying the given (non-empty) refresh token and returns
    // the provider's answer whatever its status; throws on a transport failure. Never touches the
    // store.
    using PerformRefresh = std::function<HTTPResponse(const std::string& refreshToken)>;

    static std::shared_ptr<TokenRefresher> create(std::shared_ptr<CredentialStore> store,
                                                  std::shared_ptr<const MonotonicClock> clock,
                                                  std::shared_ptr<RuzoviredEventLog> eventLog,
                                                  PerformRefresh performRefresh);

    // The number of refreshes stored since construction. Read it before sending a request, hand it
    // back to refresh() when that request is refused.
    std::int64_t generation() const;

    // Blocks until fresh tokens are stored, sharing a running exchange. Throws RefreshError.
    RefreshedTokens refresh(std::optional<std::int64_t> observedGeneration);

  private:
    struct Private {};

  public:
    TokenRefresher(Private, std::shared_ptr<CredentialStore> store,
                   std::shared_ptr<const MonotonicClock> clock, std::shared_ptr<RuzoviredEventLog> eventLog,
                   PerformRefresh performRefresh);

  private:
    static RefreshedTokens runExchange(const std::weak_ptr<TokenRefresher>& weakSelf,
                                       std::optional<std::int64_t> observedGeneration);
    std::optional<RefreshedTokens> latestNewerThan(std::optional<std::int64_t> observedGeneration) const;
    RefreshedTokens recordedRefresh();
    RefreshedTokens performRefreshOnce();
    RefreshedTokens handle(const HTTPResponse& response);
    void persistAndVerify(const RefreshedTokens& tokens);

    std::shared_ptr<CredentialStore> store_;
    std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<RuzoviredEventLog> eventLog_;
    PerformRefresh performRefresh_;
    SingleFlight<RefreshedTokens> inFlight_;

    mutable std::mutex mutex_;
    std::int64_t generation_ = 0;
    std::optional<RefreshedTokens> latest_;
};

}  // namespace ruzovired
