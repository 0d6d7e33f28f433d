#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QWidget>

#include "app/cards/CardTestEnvironment.h"
#include "halo/cards/HaloCard.h"
#include "halo/cards/HaloCardViewFactory.h"
#include "halo/cards/HaloRootKind.h"
#include "halo/cards/shared/HaloFreshLayout.h"

namespace ruzovired {
namespace {

// Counts the layout requests the application delivers.
struct LayoutRequestCounter : QObject {
    int delivered = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            ++delivered;
        }
        return false;
    }
};

// Delivers the pending layout requests once per round, as the event loop would on each turn, and
// answers how many arrived in the last `tail` of `rounds` rounds.
int layoutRequestsInLastRounds(int rounds, int tail) {
    LayoutRequestCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    int beforeTail = 0;
    for (int round = 0; round < rounds; ++round) {
        if (round == rounds - tail) {
            beforeTail = counter.delivered;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
    return counter.delivered - beforeTail;
}

struct SettlingCase {
    const char* name;
    HaloRootKind kind;
};

const SettlingCase kSettlingCases[] = {
    {"meeting card", HaloRootKind::meetingCard}, {"consent question", HaloRootKind::consent},
    {"countdown", HaloRootKind::countdown},      {"stop card", HaloRootKind::stop},
    {"stuck upload", HaloRootKind::stuck},       {"permission", HaloRootKind::permission},
    {"sign-in", HaloRootKind::signIn},           {"onboarding", HaloRootKind::onboarding},
};

// A card measures itself from its layout while the panel's layout asks it for its size. A measure
// that invalidated the card's layouts re-armed the layout that asked, and the event loop spun on a
// core for ever; the panel forgets the kept sizes only when it frames a changed card.
TEST(CardLayoutSettlingTest, ACardInAPanelLayoutStopsAskingForLayoutOnceFramed) {
    for (const auto& [name, kind] : kSettlingCases) {
        SCOPED_TRACE(name);
        testing::CardTestEnvironment world;
        HaloCardViewFactory factory(world.environment());
        QWidget panel;
        auto* column = new QVBoxLayout(&panel);
        column->setContentsMargins(0, 0, 0, 0);
        std::unique_ptr<HaloCard> card = factory.make(kind);
        HaloCard* shown = card.get();
        column->addWidget(card.release());
        panel.show();
        forgetMeasuredSizes(*shown);
        panel.resize(shown->sizeHint());

        EXPECT_EQ(layoutRequestsInLastRounds(40, 20), 0);
    }
}

}  // namespace
}  // namespace ruzovired
