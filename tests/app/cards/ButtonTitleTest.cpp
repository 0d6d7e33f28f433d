/*
 * Builds four kinds of button from one title and holds each to the same two checks: the text reads
 * back unchanged and no shortcut has appeared.
 */
#include <gtest/gtest.h>

#include <QtGui/QKeySequence>
#include <QtWidgets/QAbstractButton>
#include <functional>
#include <memory>

#include "halo/cards/checklist/HaloChecklistActionButton.h"
#include "halo/cards/classify/ClassifyDealRow.h"
#include "halo/cards/meeting/HaloFaceButton.h"
#include "halo/chrome/HaloButton.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

TEST(HaloCardButtons, AnAmpersandInATitleIsTextAndNoKeyboardShortcut) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QAbstractButton>()> make;
    };
    // Qt takes the character after a lone & in a button's text as a mnemonic and sets a shortcut
    // from it; a literal ampersand has to be written as &&.
    const QString title = QStringLiteral("Stop & write up");
    const std::vector<Case> buttonKinds{
        {"kit button",
         [&] { return std::make_unique<HaloButton>(title, HaloButton::Kind::prominent, [] {}); }},
        {"face button",
         [&] {
             return std::make_unique<HaloFaceButton>(title, HaloFaceButton::Look::plain, QFont(),
                                                     LibraryPalette::content());
         }},
        {"checklist action",
         [&] {
             return std::make_unique<HaloChecklistActionButton>(
                 HaloChecklistContent::RowAction{title.toStdString(), false, [] {}});
         }},
        {"classify deal row",
         [&] {
             // This row gets its title through setRow after construction, not through its
             // constructor as the others do.
             auto row = std::make_unique<ClassifyDealRow>();
             row->setRow({RuzoviredDeal{.id = "d-1", .name = title.toStdString()}, false});
             return row;
         }},
    };
    for (const auto& c : buttonKinds) {
        SCOPED_TRACE(c.name);
        const auto button = c.make();
        // Exact equality matters: a button reporting "Stop && write up" would have no shortcut and
        // still fail here.
        EXPECT_EQ(button->text(), title);
        EXPECT_TRUE(button->shortcut().isEmpty());
    }
}

}  // namespace
}  // namespace ruzovired
