#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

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
