#pragma once

// The main of an application test program: one QApplication on Qt's offscreen platform (unless
// the environment names another) for the whole run. Included by exactly one source per program.

#include <cstdlib>

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include "common/ExplicitFilter.h"
#include "diagnostics/QtLeakSuppressions.h"
#include "support/ClockStyle.h"

// Times read in the 24-hour style whatever the machine's locale, unless the program names another
// before including this file; a test of the other style pins it for itself.
#ifndef ORVIK_TEST_HOUR_CYCLE
#define ORVIK_TEST_HOUR_CYCLE twentyFour
#endif

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ruzovired::testing::dropShardingForAnExplicitFilter(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    ruzovired::ClockStyle::pin(ruzovired::HourCycle::ORVIK_TEST_HOUR_CYCLE);
    return RUN_ALL_TESTS();
}
