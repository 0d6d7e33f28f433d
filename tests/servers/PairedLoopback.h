#pragma once

#include <gtest/gtest.h>

#include <memory>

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

    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    LoopbackClient loopback{server, store};
    std::shared_ptr<OrvikAPIClient> api = loopback.client();
};

}  // namespace ruzovired::testing
