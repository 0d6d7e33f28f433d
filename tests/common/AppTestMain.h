#pragma once

// The main of an application test program: one QApplication on Qt's offscreen platform (unless
// the environment names another) for the whole run, marked as a test run. Included by exactly one source per
// program.

#include <cstdlib>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include "QtLeakSuppressions.h"
#include "TestHarness.h"
#include "common/ExplicitFilter.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ruzovired::testing::dropShardingForAnExplicitFilter(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    ruzovired::TestHarness::setRunning(true);
    return RUN_ALL_TESTS();
}
