#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "auth/CredentialItem.h"
#include "auth/CredentialStore.h"
#include "auth/DeviceRegistration.h"
#include "auth/HTTPResponse.h"
#include "auth/OrgDirectory.h"
#include "auth/PKCEPairing.h"
#include "auth/PairingOutcome.h"
#include "auth/PairingTokens.h"
#include "auth/URLRequest.h"
#include "auth/URLSessionTransport.h"
#include "common/DevServerProcess.h"
#include "configuration/AppEnvironment.h"
#include "servers/LoopbackClient.h"

namespace ruzovired::testing {

// A computer paired with the development server the way the application pairs it: the browser's
// sign-in, the code exchange, the workspace directory and the registration, each through the core's
// own clients over a transport that trusts the server's authority. The keyring items the
// registration writes land in the given store. Throws std::runtime_error naming the step that failed.
struct DevServerPairing {
    PairingTokens tokens;
    std::string orgId;
    std::string deviceId;

    // The configuration of a build made for the server, as the dev preset makes it.
    static AppEnvironment environmentOf(const DevServerProcess& server) {
        return AppEnvironment::from({{"CFBundleIdentifier", "ai.brenvale.ruzovired"},
                                     {"ORVIKAPIBaseURL", server.apiBase()},
                                     {"ORVIKUpdateFeedURL", "https://updates.example.test/appcast.xml"},
                                     {"ORVIKSupabaseURL", server.authBase()},
                                     {"ORVIKSupabaseAnonKey", LoopbackClient::anonKey}});
    }

    static HTTPResponse get(URLSessionTransport& transport, const std::string& url) {
        URLRequest request;
        request.url = url;
        request.method = "GET";
        request.timeoutInterval = 30;
        return transport.send(request);
    }

    // The sign-in as the browser plays it: the authorize URL, then each redirect up to the one that
    // leaves the web for the application.
    static std::string browserSignIn(PKCEPairing& pairing, URLSessionTransport& transport) {
        std::string url = pairing.begin();
        for (int hop = 0; hop < 4 && url.rfind("orvik:", 0) != 0; ++hop) {
            const auto response = get(transport, url);
            if (response.status != 302) {
                throw std::runtime_error("the sign-in did not redirect at " + url);
            }
            url = response.header("Location").value_or("");
        }
        return url;
    }

    static DevServerPairing pair(const DevServerProcess& server,
                                 const std::shared_ptr<URLSessionTransport>& transport,
                                 CredentialStore& store) {
        const auto pairing = PKCEPairing::configured(environmentOf(server), transport);
        const std::string callback = browserSignIn(*pairing, *transport);
        if (callback.rfind("orvik://auth-callback?code=", 0) != 0) {
            throw std::runtime_error("the sign-in ended without a callback");
        }
        const auto exchanged = pairing->handleCallback(callback);
        if (!std::holds_alternative<PairingTokens>(exchanged)) {
            throw std::runtime_error("the code exchange failed");
        }
        DevServerPairing paired{std::get<PairingTokens>(exchanged), {}, {}};
        const Url apiBase = *Url::parse(server.apiBase());
        const auto orgs = OrgDirectory::fetch(apiBase, paired.tokens.accessToken, std::nullopt, *transport);
        if (!std::holds_alternative<std::vector<RuzoviredOrg>>(orgs)) {
            throw std::runtime_error("the workspace directory failed");
        }
        paired.orgId = std::get<std::vector<RuzoviredOrg>>(orgs).at(0).id;
        store.save(CredentialItem::refreshToken, paired.tokens.refreshToken);
        const auto registered =
            DeviceRegistration::registerDevice(apiBase, paired.tokens.accessToken, paired.orgId,
                                               "Test computer", "0.1.0", store, std::nullopt, *transport);
        const auto* done = registered.as<PairingOutcome::Paired>();
        if (done == nullptr) {
            throw std::runtime_error("the registration failed");
        }
        paired.deviceId = done->credentials.deviceId;
        return paired;
    }
};

}  // namespace ruzovired::testing
