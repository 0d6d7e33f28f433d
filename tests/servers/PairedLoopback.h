#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "core/auth/ClientTestKit.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"

namespace ruzovired::testing {

// A loopback workspace server and the API client of a paired device that talks to it over real
// HTTP, for the tests of the thin server clients.
struct PairedLoopback {
    PairedLoopback() { storePairing(*store); }

    // The one request the server received (a failure when there is not exactly one).
    RecordedRequest onlyRequest() const {
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1U);
        return requests.empty() ? RecordedRequest{} : requests.front();
    }

    // From now on every request of that method and path gets `answer`, whatever was scripted.
    void answerAlways(const std::string& method, const std::string& path, const LoopbackAnswer& answer) {
        server.respond(method, path, [answer](const RecordedRequest&) { return answer; });
    }

    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    LoopbackClient loopback{server, store};
    std::shared_ptr<OrvikAPIClient> api = loopback.client();
};

// The `Error` that `call` throws; a test failure, and nothing, when it returns.
template <typename Error>
std::optional<Error> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "the call did not fail";
    return std::nullopt;
}

}  // namespace ruzovired::testing
