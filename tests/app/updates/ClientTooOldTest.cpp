/*
 * Checks what happens when the server refuses this client as too old, from the refusal to the page
 * or update window the user ends up with. The flow tests press the update button's action and
 * follow its state: a probe asks the updater, a found update hands over to the updater's own
 * window, and any failure opens a download page. The window tests follow a refusal from a latch
 * through the main executor and the presenter to the controller's window. Executors are run by
 * hand, so a test can look at the state between a request and its outcome.
 */
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <memory>
#include <string>
#include <vector>

#include "UpdaterTestFixture.h"
#include "auth/ClientTooOldCopy.h"
#include "auth/HTTPResponse.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryButton.h"
#include "updates/ClientTooOldView.h"
#include "updates/ClientTooOldWindowController.h"

namespace ruzovired {
namespace {

using testing::UpdaterHarness;
using State = ClientTooOldUpdateFlow::State;

const std::string tooOldFallback(ClientTooOld::fallbackDownloadURL());

// A flow over a real updater on hand-run executors, with the pages it opened.
class ClientTooOldFlowTest : public ::testing::Test {
  protected:
    // Automatic checks are off so that the counts from checks() hold just what a test itself set
    // going.
    ClientTooOldFlowTest() { harness.automaticChecks = false; }

    // The callbacks write into the fixture, so the flow must not outlive it; the tests keep it in
    // a local variable. A null prober is allowed and stands for having no updater.
    std::unique_ptr<ClientTooOldUpdateFlow> makeFlow(std::shared_ptr<UpdateProbing> prober) {
        return std::make_unique<ClientTooOldUpdateFlow>(
            std::move(prober), [this](const std::string& url) { opened.push_back(url); },
            [this] { ++willInstall; });
    }

    UpdaterHarness harness;
    // Addresses are collected here in the order they were opened, in place of starting a browser.
    std::vector<std::string> opened;
    int willInstall = 0;
};

TEST_F(ClientTooOldFlowTest, WithoutAnUpdaterThePressOpensThePageAndTheStateStaysIdle) {
    // With no prober there is nothing to wait for: a press opens the address it was given, or the
    // fallback for std::nullopt, and the state never moves to openedDownloadPage as it does after
    // a failed probe.
    const auto flow = makeFlow(nullptr);
    flow->press(std::nullopt);
    flow->press(std::string("https://orvik.example.com/get"));
    EXPECT_EQ(opened, (std::vector<std::string>{tooOldFallback, "https://orvik.example.com/get"}));
    EXPECT_EQ(flow->state(), State::idle);
}

TEST_F(ClientTooOldFlowTest, NoUpdateFoundSaysCheckingThenOpensTheDownloadPage) {
    auto updater = harness.make();
    const auto flow = makeFlow(updater);
    ClientTooOldView view(4100, [&flow] { flow->press(std::nullopt); });
    // The view does not know the flow's states. This connection turns them into the two flags
    // setStatus takes, so the status text and the button below follow from the flow's signal
    // alone.
    QObject::connect(flow.get(), &ClientTooOldUpdateFlow::stateChanged, [&view, &flow] {
        view.setStatus(flow->state() == State::probing, flow->state() == State::openedDownloadPage);
    });

    flow->press(std::nullopt);
    EXPECT_EQ(flow->state(), State::probing);
    EXPECT_EQ(view.statusLine().text().toStdString(), ClientTooOldCopy::checkingForUpdate);
    EXPECT_FALSE(view.updateButton().isEnabled());
    flow->press(std::nullopt);
    // Up to here the probe is only queued; settling runs it, which is why the probing state can be
    // checked above.
    harness.settle();
    EXPECT_EQ(harness.scripted->checks(), 1u) << "the second press while probing is ignored";

    EXPECT_EQ(flow->state(), State::openedDownloadPage);
    EXPECT_EQ(view.statusLine().text().toStdString(), ClientTooOldCopy::openingDownloadPage);
    EXPECT_TRUE(view.updateButton().isEnabled());
    EXPECT_EQ(opened, std::vector<std::string>{tooOldFallback});
    // A probe that finds nothing stays silent: the download page opens and the updater shows no
    // window of its own.
    EXPECT_TRUE(harness.windows.empty());
}

TEST_F(ClientTooOldFlowTest, AFoundUpdateHandsOverToTheUpdateWindow) {
    harness.scripted->answer(UpdaterHarness::found("4100"));
    auto updater = harness.make();
    const auto flow = makeFlow(updater);
    flow->press(std::nullopt);
    harness.settle();
    // The probe only learns that an update exists. The flow then returns to idle, announces the
    // install once and asks for an ordinary check, and it is that second check which brings up the
    // window.
    EXPECT_EQ(flow->state(), State::idle);
    EXPECT_EQ(willInstall, 1);
    EXPECT_EQ(harness.scripted->checks(), 2u) << "the probe, then the user's check";
    EXPECT_EQ(harness.windows.size(), 1u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(ClientTooOldFlowTest, AnUpdaterThatCannotCheckOrIsBusyResolvesWithinThePress) {
    auto updater = harness.make();
    const auto flow = makeFlow(updater);
    // Starting the user's check without settling leaves the updater busy, so the press that
    // follows has to get its answer without a probe.
    updater->checkForUpdates();
    flow->press(std::nullopt);
    EXPECT_EQ(flow->state(), State::openedDownloadPage) << "a check already runs: failed at once";
    EXPECT_EQ(opened.size(), 1u);
    harness.settle();
    ASSERT_EQ(harness.windows.size(), 1u) << "the user's check shows the up-to-date note";

    flow->press(std::nullopt);
    EXPECT_EQ(flow->state(), State::idle) << "its window shows: found at once";
    EXPECT_EQ(willInstall, 1);
    harness.settle();
    // Three requests were made, one direct check and two presses, yet just two checks ran.
    EXPECT_EQ(harness.scripted->checks(), 2u);
}

TEST_F(ClientTooOldFlowTest, AnOutcomeForAnEarlierProbeIsDropped) {
    auto updater = harness.make();
    const auto flow = makeFlow(updater);
    flow->press(std::nullopt);
    // The observer is copied while the first probe is under way, so that the test can still call
    // it after a second probe has started.
    const auto firstObserver = updater->relaunchDelegate().probeObserver;
    harness.settle();
    ASSERT_EQ(flow->state(), State::openedDownloadPage);

    flow->press(std::nullopt);
    ASSERT_EQ(flow->state(), State::probing);
    // This is a late answer from the first probe. If the flow took it, the state would turn idle
    // and willInstall would become 1, although the second probe has not answered yet.
    firstObserver(UpdateProbeOutcome::found);
    EXPECT_EQ(flow->state(), State::probing);
    EXPECT_EQ(willInstall, 0);
    harness.settle();
    EXPECT_EQ(flow->state(), State::openedDownloadPage);
}

TEST_F(ClientTooOldFlowTest, OnlyAnHttpsAddressTheRefusalCarriedIsOpened) {
    struct Case {
        const char* name;
        std::string downloadURL;
        std::string opened;
    };
    const std::vector<Case> refusalAddressCases = {
        {"https with a host", "https://orvik.example.com/download", "https://orvik.example.com/download"},
        {"a local file", "file:///etc/passwd", tooOldFallback},
        {"plain http", "http://example.com/x", tooOldFallback},
    };
    for (const auto& c : refusalAddressCases) {
        SCOPED_TRACE(c.name);
        HTTPResponse response;
        response.status = 426;
        // The raw literal ends with the opening quote of the address and the last piece closes
        // both quote and object. The address goes in unescaped, so a case must not contain quotes
        // or backslashes.
        response.body =
            R"({"error":"client_too_old","min_build":4100,"download_url":")" + c.downloadURL + "\"}";
        const auto refusal = ClientTooOld::decode(response);
        // A refusal with an unusable address must still decode; what is lost is the address, and
        // the press falls back to the standard page.
        ASSERT_TRUE(refusal);
        // The list belongs to the fixture and would otherwise carry over the address from the case
        // before.
        opened.clear();
        const auto flow = makeFlow(nullptr);
        flow->press(refusal->downloadURL);
        EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    }
}

class ClientTooOldWindowTest : public ::testing::Test {
  protected:
    // The first callback supplies no updater, so the window tests run without any probing.
    ClientTooOldWindowController controller{[] { return std::shared_ptr<UpdateProbing>(); },
                                            [this](const std::string& url) { opened.push_back(url); }};
    ClientTooOldPresenter presenter;
    ManualExecutor main;
    std::vector<std::string> opened;

    ClientTooOldWindowTest() {
        // The presenter decides whether a refusal is shown now or held, and reaches the controller
        // through this hook alone.
        presenter.present = [this](const ClientTooOld& refusal) { controller.present(refusal); };
    }
};

TEST_F(ClientTooOldWindowTest, TwoLatchesOpenOneWindowThatStaysOnTopWithoutACloseButton) {
    ClientTooOldLatch first(ClientTooOldWindowController::latchHook(main, presenter));
    ClientTooOldLatch second(ClientTooOldWindowController::latchHook(main, presenter));
    first.latch({4100, std::nullopt});
    second.latch({4200, std::nullopt});
    // Both refusals wait in the executor until this call. The one for 4100 opens the window, and
    // the one for 4200 then finds it open and changes nothing.
    main.drain();

    ASSERT_NE(controller.window(), nullptr);
    const auto& window = *controller.window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle().toStdString(), "Update Orvik");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window.width(), ClientTooOldView::kWidth);
    int shown = 0;
    // The controller can return just one window, so a second would go unnoticed there. Counting
    // the visible top-level widgets of this type catches it.
    for (const auto* top : QApplication::topLevelWidgets()) {
        shown += qobject_cast<const ClientTooOldWindow*>(top) != nullptr && top->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
    const auto labels = window.findChildren<PaletteLabel*>();
    // This has to be an ASSERT, because labels[1] below needs at least two entries.
    ASSERT_GE(labels.size(), 2);
    EXPECT_NE(labels[1]->text().toStdString().find("4100 or newer"), std::string::npos)
        << "the first refusal's build";
}

TEST_F(ClientTooOldWindowTest, TheRefusalReachesTheWindowOnTheMainExecutorNotOnTheLatchingThread) {
    ClientTooOldLatch latch(ClientTooOldWindowController::latchHook(main, presenter));
    latch.latch({4100, std::nullopt});
    // Latching only queues the refusal, so neither the presenter nor the controller has changed
    // before the executor is drained.
    EXPECT_FALSE(presenter.presented);
    EXPECT_EQ(controller.window(), nullptr);
    main.drain();
    EXPECT_TRUE(presenter.presented);
    EXPECT_NE(controller.window(), nullptr);
}

TEST_F(ClientTooOldWindowTest, ARefusalDuringFirstRunIsHeldForLater) {
    // While first run is showing, offer stores the refusal in `held` and leaves `presented` false,
    // so the build number is still there for a later showing.
    presenter.isFirstRunPresented = [] { return true; };
    presenter.offer({4100, std::nullopt});
    EXPECT_FALSE(presenter.presented);
    ASSERT_TRUE(presenter.held);
    EXPECT_EQ(presenter.held->minBuild, 4100);
}

TEST_F(ClientTooOldWindowTest, AWindowManagerCloseForgetsTheWindowButKeepsTheFlow) {
    controller.present({std::nullopt, std::nullopt});
    ASSERT_NE(controller.window(), nullptr);
    // The controller owns the flow and this is a plain pointer to it, kept to compare identity
    // after the window closes. Closing clears the window, while the flow is replaced when the next
    // one is presented.
    auto* flow = controller.flow();
    controller.window()->close();
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(controller.flow(), flow);

    controller.present({std::nullopt, std::nullopt});
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_NE(controller.flow(), flow) << "a new window comes with a new flow";
    controller.window()->dropStayOnTop();
    EXPECT_FALSE(controller.window()->windowFlags() & Qt::WindowStaysOnTopHint);
    // Objects given to deleteLater are freed by an event loop, and none runs in this test, so
    // their deletion is delivered by hand before the fixture goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace ruzovired
