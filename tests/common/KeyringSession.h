#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// In a test's SetUp: skips it outside a session bus with a Secret Service (gnome-keyring, started by
// scripts/test), or fails it there when the run demands the keyring (ORVIK_REQUIRE_KEYRING).
#define ORVIK_REQUIRE_KEYRING_SESSION()                                                             \
    do {                                                                                            \
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {                                   \
            if (std::getenv("ORVIK_REQUIRE_KEYRING") != nullptr) {                                  \
                FAIL() << "no session bus: the keyring tests need the session scripts/test starts"; \
            }                                                                                       \
            GTEST_SKIP() << "no session bus with a Secret Service";                                 \
        }                                                                                           \
    } while (false)

// What `secret-tool <arguments>` prints on the session's keyring (its errors dropped): a lookup's
// secret, a search's items, or nothing.
inline std::string secretToolOutput(const std::string& arguments) {
    const std::string command = "secret-tool " + arguments + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr)
        output += buffer.data();
    return output;
}
