#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "servers/LoopbackServer.h"
#include "servers/dev/DevIssuedSecrets.h"
#include "servers/dev/DevScenario.h"

namespace ruzovired::testing {

// The auth provider of the development server: the browser sign-in and its token grants for the
// scenario's user, who is signed in at once without any question.
//
// GET "/auth/v1/authorize" needs "code_challenge_method" "S256", a "code_challenge", an "apikey"
// and a "redirect_to" that is the workspace server's sign-in page (`callbackPage`); it sends the
// browser there with a one-time "code" added. POST "/auth/v1/token?grant_type=pkce" takes that code
// within 5 minutes with the verifier whose S256 challenge it was issued for; "grant_type=
// refresh_token" takes a refresh token this server issues (in this run or an earlier one). Both
// answer with a new access token (an unsigned JWT whose subject is the user, valid for an hour)
// and refresh token. Everything else is a 404. Safe from any thread; never logs a code or token.
// Given `secrets`, every token it issues is also written down there.
class DevAuthProvider {
  public:
    DevAuthProvider(DevScenario::User user, std::string callbackPage,
                    std::shared_ptr<DevIssuedSecrets> secrets = nullptr);

    LoopbackAnswer answer(const RecordedRequest& request);

    // Whether the text is an unexpired access token this server issues for its user (the signature
    // is not checked: tokens of an earlier run stay good until they expire).
    static bool isAccessTokenOf(std::string_view token, const DevScenario::User& user);

    static constexpr std::chrono::seconds codeLifetime{300};
    static constexpr std::chrono::seconds accessTokenLifetime{3600};

  private:
    struct IssuedCode {
        std::string challenge;
        std::chrono::system_clock::time_point expiresAt;
    };

    LoopbackAnswer authorize(const RecordedRequest& request);
    LoopbackAnswer token(const RecordedRequest& request);
    LoopbackAnswer exchangeCode(const std::string& code, const std::string& verifier);
    LoopbackAnswer tokenPair() const;

    DevScenario::User user_;
    std::string callbackPage_;
    std::shared_ptr<DevIssuedSecrets> secrets_;
    std::mutex mutex_;
    std::map<std::string, IssuedCode> codes_;
};

}  // namespace ruzovired::testing
