/*
 * Trades the stored refresh token for a new pair of tokens. refresh() first looks for a pair newer
 * than the caller's generation, then joins or starts a run in inFlight_, which looks again, loads
 * the token, sends it, checks the answer, stores the pair, reads it back and only then publishes
 * it. mutex_ guards generation_ and latest_, which change together; it is not held during network
 * or store work. Failures found along the way become RefreshError kinds, which recordedRefresh()
 * translates for the event log.
 */
#include "auth/TokenRefresher.h"

#include <nlohmann/json.hpp>

#include <exception>

#include "auth/CredentialStore.h"
#include "auth/TransportError.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "support/JsonNesting.h"
#include "support/MonotonicClock.h"

namespace ruzovired {
namespace {

// Has no default label, so a compiler that checks enum switches can point at a kind added later
// without a case. A value outside the listed kinds ends as other.
LogEvent::AuthRefreshFailureKind failureKind(RefreshError::Kind kind) {
    using K = LogEvent::AuthRefreshFailureKind;
    switch (kind) {
        case RefreshError::Kind::rejected:
            return K::rejected;
        case RefreshError::Kind::unreachable:
            return K::unreachable;
        case RefreshError::Kind::serverUnavailable:
            return K::serverUnavailable;
        case RefreshError::Kind::persistenceFailed:
            return K::persistenceFailed;
        case RefreshError::Kind::responseLostWindowClosed:
            return K::responseLostWindowClosed;
        case RefreshError::Kind::responseLostRetryExhausted:
            return K::responseLostRetryExhausted;
        case RefreshError::Kind::malformedResponse:
            return K::malformedResponse;
    }
    return K::other;
}

// Both tokens must be present as non-empty strings, or the whole answer counts as unusable: an
// object with access_token alone gives nullopt, and so does one whose refresh_token is empty or a
// number.
std::optional<RefreshedTokens> tokensIn(const std::string& body) {
    auto json = parseBoundedJson(body);
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto found = json.find(key);
        // The type is tested before get_ref, which throws on a value that is not a string.
        if (found == json.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    auto access = text("access_token");
    auto refresh = text("refresh_token");
    if (!access || !refresh) {
        return std::nullopt;
    }
    return RefreshedTokens{*access, *refresh};
}

// A read-back the keyring cannot answer proves nothing was kept: it counts as absent.
std::optional<std::string> readBackQuietly(CredentialStore& store, CredentialItem item) {
    try {
        return store.readBack(item);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Building through make_shared gives weak_from_this() in refresh() an owner to refer to. Without a
// shared owner that pointer would be empty and the run would end as unreachable.
std::shared_ptr<TokenRefresher> TokenRefresher::create(std::shared_ptr<CredentialStore> store,
                                                       std::shared_ptr<const MonotonicClock> clock,
                                                       std::shared_ptr<RuzoviredEventLog> eventLog,
                                                       PerformRefresh performRefresh) {
    return std::make_shared<TokenRefresher>(Private{}, std::move(store), std::move(clock),
                                            std::move(eventLog), std::move(performRefresh));
}

TokenRefresher::TokenRefresher(Private, std::shared_ptr<CredentialStore> store,
                               std::shared_ptr<const MonotonicClock> clock,
                               std::shared_ptr<RuzoviredEventLog> eventLog, PerformRefresh performRefresh)
    : store_(std::move(store)),
      clock_(std::move(clock)),
      eventLog_(std::move(eventLog)),
      performRefresh_(std::move(performRefresh)) {}

std::int64_t TokenRefresher::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

// Serves a caller whose request went out before the latest stored refresh. With generation_ at 4,
// an observed 3 gets latest_, while an observed 4 gets nullopt, because the refused token is then
// the current one. Without an observed generation there is nothing to compare, so the result is
// also nullopt.
std::optional<RefreshedTokens> TokenRefresher::latestNewerThan(
    std::optional<std::int64_t> observedGeneration) const {
    std::lock_guard lock(mutex_);
    if (observedGeneration && *observedGeneration < generation_ && latest_) {
        return latest_;
    }
    return std::nullopt;
}

RefreshedTokens TokenRefresher::refresh(std::optional<std::int64_t> observedGeneration) {
    if (auto newer = latestNewerThan(observedGeneration)) {
        return *newer;
    }
    std::weak_ptr<TokenRefresher> weakSelf = weak_from_this();
    auto result =
        inFlight_.run([weakSelf, observedGeneration] { return runExchange(weakSelf, observedGeneration); });
    return result.get();
}

RefreshedTokens TokenRefresher::runExchange(const std::weak_ptr<TokenRefresher>& weakSelf,
                                            std::optional<std::int64_t> observedGeneration) {
    // Holding the locked pointer keeps the refresher alive until the exchange has ended.
    auto self = weakSelf.lock();
    if (!self) {
        throw RefreshError::unreachable("refresher deallocated");
    }
    // An exchange may have finished between the caller's look and this run starting.
    if (auto newer = self->latestNewerThan(observedGeneration)) {
        return *newer;
    }
    return self->recordedRefresh();
}

// The event is written once per exchange, by the run every waiting caller shares.
RefreshedTokens TokenRefresher::recordedRefresh() {
    try {
        RefreshedTokens tokens = performRefreshOnce();
        if (eventLog_) {
            eventLog_->record(LogEvent::authRefresh(LogEvent::AuthRefreshOutcome::succeeded()));
        }
        return tokens;
    } catch (const RefreshError& error) {
        if (eventLog_) {
            eventLog_->record(
                LogEvent::authRefresh(LogEvent::AuthRefreshOutcome::failed(failureKind(error.kind()))));
        }
        throw;
    } catch (...) {
        if (eventLog_) {
            eventLog_->record(LogEvent::authRefresh(
                LogEvent::AuthRefreshOutcome::failed(LogEvent::AuthRefreshFailureKind::other)));
        }
        throw;
    }
}

// Sends the stored token at most twice. A first answer lost after 4 seconds leads to a second
// send; if that one is lost at 8 seconds the error is responseLostRetryExhausted, at 12 seconds
// responseLostWindowClosed, since the window is tested before the retry count. A first loss at
// exactly 10 seconds already closes the window.
RefreshedTokens TokenRefresher::performRefreshOnce() {
    std::optional<std::string> token;
    try {
        token = store_->load(CredentialItem::refreshToken);
    } catch (const std::exception& error) {
        throw RefreshError::persistenceFailed(std::string("refresh token unreadable: ") + error.what());
    }
    if (!token || token->empty()) {
        throw RefreshError::rejected("no refresh token stored");
    }
    // The same token may go out a second time only while the provider can still accept a reuse.
    const double start = clock_->now();
    bool retryAvailable = true;
    while (true) {
        try {
            return handle(performRefresh_(*token));
        } catch (const RefreshError&) {
            // Covers the errors handle() raises about an answer that did arrive. Without this
            // clause the next one would take them for lost answers and could send the token again.
            throw;
        } catch (...) {
            TransportError failure = TransportError::classify(std::current_exception());
            if (failure.provesRequestNeverLanded()) {
                throw RefreshError::unreachable(failure.description());
            }
            if (clock_->now() - start >= kRefreshReuseToleranceWindow) {
                throw RefreshError::responseLostWindowClosed();
            }
            if (!retryAvailable) {
                throw RefreshError::responseLostRetryExhausted();
            }
            retryAvailable = false;
        }
    }
}

// The status decides first: 400 and 401 mean the token is refused, another status outside 200 to
// 299, such as 302 or 503, is serverUnavailable, and a 2xx still needs a readable pair.
RefreshedTokens TokenRefresher::handle(const HTTPResponse& response) {
    if (response.status == 400 || response.status == 401) {
        throw RefreshError::rejected(response.errorMessage().value_or("refresh token rejected"));
    }
    if (response.status < 200 || response.status > 299) {
        throw RefreshError::serverUnavailable(response.status);
    }
    auto tokens = tokensIn(response.body);
    if (!tokens) {
        throw RefreshError::malformedResponse();
    }
    // Storing comes before publishing: if it throws, generation_ and latest_ stay as they were and
    // no caller is handed the unconfirmed tokens. The lock is taken afterwards, so slow store work
    // does not hold up generation().
    persistAndVerify(*tokens);
    std::lock_guard lock(mutex_);
    ++generation_;
    latest_ = *tokens;
    return *tokens;
}

void TokenRefresher::persistAndVerify(const RefreshedTokens& tokens) {
    try {
        // The refresh token goes first because it can fetch another access token, but not the
        // reverse: if the second write fails, the store has already been given the token the next
        // exchange needs.
        store_->save(CredentialItem::refreshToken, tokens.refreshToken);
        store_->save(CredentialItem::accessToken, tokens.accessToken);
    } catch (const std::exception& error) {
        throw RefreshError::persistenceFailed(std::string("write failed: ") + error.what());
    }
    auto access = readBackQuietly(*store_, CredentialItem::accessToken);
    auto refresh = readBackQuietly(*store_, CredentialItem::refreshToken);
    // An absent read-back is nullopt, which never equals a string, so a store that cannot answer
    // fails here just like one holding a different value.
    if (access != tokens.accessToken || refresh != tokens.refreshToken) {
        throw RefreshError::persistenceFailed("read-back did not match what was written");
    }
}

}  // namespace ruzovired
