#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "settings/JsonUserDefaults.h"
#include "settings/doubles/ScriptedLoginItem.h"
#include "settings/window/SettingsWindowHost.h"

namespace ruzovired::testing {

// A Settings host over a real preferences document and a scripted login item, counting the grant
// refreshes it asks for.
class SettingsHostFixture : public ::testing::Test {
  protected:
    SettingsWindowHost::Dependencies dependencies() {
        SettingsWindowHost::Dependencies deps;
        deps.defaults = &defaults;
        deps.makeLoginItem = [this] { return std::make_unique<ScriptedLoginItem>(loginState); };
        deps.refreshGrants = [this] { ++grantRefreshes; };
        return deps;
    }

    // Focuses the window by the toolkit's own request and lets every consequence land.
    static bool focusByRequest(QWidget& window) {
        window.activateWindow();
        const bool focused =
            waitUntil([&window] { return QGuiApplication::focusWindow() == window.windowHandle(); });
        drainPostedEvents();
        return focused;
    }

    TempDir folder;
    JsonUserDefaults defaults{folder / "defaults.json"};
    std::shared_ptr<ScriptedLoginItem::State> loginState = std::make_shared<ScriptedLoginItem::State>();
    int grantRefreshes = 0;
};

}  // namespace ruzovired::testing
