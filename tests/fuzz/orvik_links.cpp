// Links handed to the application ("orvik://auth-callback?..."): the pairing's check of the link
// against a pending attempt. Only a link of the application's own scheme and host may ever reach the
// token exchange; anything else fails in its own way, never a crash.
#include <cstdint>
#include <string>

#include "auth/PKCEPairing.h"
#include "auth/doubles/StubTransport.h"
#include "support/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruzovired;
    const std::string link(reinterpret_cast<const char*>(data), size);
    auto transport = std::make_shared<StubTransport>(HTTPResponse{500, "{}", {}});
    PKCEPairing pairing(*Url::parse("https://auth.example/auth/v1/authorize"),
                        *Url::parse("https://auth.example/auth/v1/token"), "anon-key",
                        std::string(PKCEPairing::applicationRedirectURI), std::nullopt,
                        std::string(PKCEPairing::applicationProvider), transport, {},
                        [](std::size_t count) { return std::vector<std::uint8_t>(count, 7); });
    pairing.begin();
    pairing.handleCallback(link);
    if (transport->requestCount() > 0 && !link.starts_with("orvik://auth-callback")) {
        __builtin_trap();
    }
    return 0;
}
