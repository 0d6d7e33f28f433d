#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "servers/dbus/PrivateBus.h"

namespace ruzovired::testing {

// A private bus that one test program uses as its system bus: started before the first test and
// given to every test as DBUS_SYSTEM_BUS_ADDRESS (the bus library reads that variable once per
// process, so the bus must be in place before anything connects), stopped after the last.
class PrivateSystemBus final : public ::testing::Environment {
  public:
    void SetUp() override {
        bus_ = std::make_unique<PrivateBus>();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_->address().toUtf8());
    }
    void TearDown() override { bus_.reset(); }

    const QString& address() const { return bus_->address(); }

    // Hands the program's one bus to GoogleTest; called once, from a source's static initialiser.
    static PrivateSystemBus& install() {
        return *static_cast<PrivateSystemBus*>(::testing::AddGlobalTestEnvironment(new PrivateSystemBus));
    }

  private:
    std::unique_ptr<PrivateBus> bus_;
};

}  // namespace ruzovired::testing
