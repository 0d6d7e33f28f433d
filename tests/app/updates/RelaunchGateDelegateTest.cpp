/*
 * Calls the delegate directly with probe reports, cycle ends and recording changes, then reads
 * what it passes on. A probe test installs the observer first, then makes the reports and then
 * ends the cycle, because the outcome is held in the delegate until a cycle of the probe kind
 * finishes. The gate gets a manual executor that no test here runs, so the expectations rest on
 * what the calls do at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/doubles/ManualExecutor.h"
#include "updates/RelaunchGateDelegate.h"

namespace ruzovired {
namespace {

using GateCheckKind = RelaunchGateDelegate::CheckKind;

class RelaunchGateDelegateTest : public ::testing::Test {
  protected:
    void waitForProbe() {
        delegate.probeObserver = [this](UpdateProbeOutcome outcome) { reports.push_back(outcome); };
    }

    ManualExecutor main;
    RelaunchGateDelegate delegate{UpdateRelaunchGate::create(false, main)};
    std::vector<UpdateProbeOutcome> reports;
};

TEST_F(RelaunchGateDelegateTest, TheFirstReportOfAProbeWinsAndReachesTheObserverOnceAtTheCycleEnd) {
    waitForProbe();
    delegate.didNotFindUpdate();
    delegate.didFindValidUpdate();
    delegate.didAbort();
    EXPECT_TRUE(reports.empty()) << "nothing before the cycle ends";
    delegate.didFinishCycle(GateCheckKind::probe);
    // The first end delivers the outcome and clears the observer, so this second one has nobody to
    // tell and the list stays at one entry.
    delegate.didFinishCycle(GateCheckKind::probe);
    EXPECT_EQ(reports, std::vector<UpdateProbeOutcome>{UpdateProbeOutcome::notFound});
    EXPECT_FALSE(delegate.probeObserver);
    EXPECT_FALSE(delegate.probeOutcome);
}

TEST_F(RelaunchGateDelegateTest, AProbeCycleWithoutAReportEndsAsFailed) {
    waitForProbe();
    delegate.didFinishCycle(GateCheckKind::probe);
    EXPECT_EQ(reports, std::vector<UpdateProbeOutcome>{UpdateProbeOutcome::failed});
}

TEST_F(RelaunchGateDelegateTest, ReportsWithoutAWaitingProbeAndOtherCyclesLeaveItAlone) {
    delegate.didFindValidUpdate();
    EXPECT_FALSE(delegate.probeOutcome) << "no probe waits";
    waitForProbe();
    delegate.didFinishCycle(GateCheckKind::userInitiated);
    delegate.didFinishCycle(GateCheckKind::scheduled);
    EXPECT_TRUE(delegate.probeObserver) << "other kinds of cycle leave the probe waiting";
    EXPECT_TRUE(reports.empty());
}

TEST_F(RelaunchGateDelegateTest, OnlyAScheduledCheckWhileRecordingIsRefused) {
    struct Case {
        GateCheckKind kind;
        bool recording;
        bool refused;
    };
    const std::vector<Case> gateCheckCases = {
        {GateCheckKind::scheduled, true, true},
        {GateCheckKind::scheduled, false, false},
        {GateCheckKind::userInitiated, true, false},
        {GateCheckKind::probe, true, false},
    };
    // The rows share one gate, whose recording state carries over from row to row, so each row
    // sets its own state before it asks. With recording on, a scheduled check gets an error back,
    // while a user's check or a probe gets an empty optional.
    for (const auto& c : gateCheckCases) {
        delegate.gate().recordingStateChanged(c.recording);
        const auto refusal = delegate.mayPerformCheck(c.kind);
        EXPECT_EQ(refusal.has_value(), c.refused) << static_cast<int>(c.kind) << " recording " << c.recording;
        if (refusal) {
            EXPECT_EQ(refusal->code(), 1);
        }
    }
}

}  // namespace
}  // namespace ruzovired
