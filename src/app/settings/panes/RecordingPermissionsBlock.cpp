/*
 * Stacks one row per permission with a rule between neighbours, and swaps in a new row when that
 * permission's grant changes. The constructor and setPermissions both go through placeRow, which
 * reads the shared permissions_ to build a row. A click comes back through grant, which looks up
 * the action in permissions_ at that moment. A single index, 0 to 2, ties together the texts, the
 * rows, the flags and the actions.
 */
#include "settings/panes/RecordingPermissionsBlock.h"

#include <utility>

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitShapes.h"
#include "chrome/PanelRule.h"
#include "chrome/PermissionGrantRow.h"
#include "library/LibraryPalette.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsInk.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

struct RecordingGrantText {
    const char* title;
    const char* detail;
    const char* symbol;
};

// The order is a rule: granted and grant read index 0 as the microphone, 1 as call audio and 2 as
// notifications, so moving an entry means changing both.
constexpr std::array<RecordingGrantText, 3> kRecordingGrants = {{
    {"Microphone", "Captures your voice.", "mic"},
    {"Call audio", "Captures everyone else on the call.", "speaker.wave.2"},
    {"Notifications",
     "Warns you before a meeting if something would stop the recording, like microphone access being off. "
     "Without this, Orvik still shows its card before each meeting and still records. You just won't hear "
     "about problems ahead of time.",
     "bell"},
}};

// Where each row sits in the stack: rules stand between the rows.
int recordingRowSlot(int index) {
    // Rows take the even places and rules the odd ones, so rows 0, 1 and 2 sit at 0, 2 and 4.
    return index * 2;
}

}  // namespace

RecordingPermissionsBlock::RecordingPermissionsBlock(RecordingPermissions permissions, QWidget* parent)
    : QWidget(parent), permissions_(std::move(permissions)), stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(14, 14, 14, 14);
    stack_->setSpacing(0);
    for (int index = 0; index < static_cast<int>(kRecordingGrants.size()); ++index) {
        if (index > 0) {
            // The rule goes in before its row: for index 1 the stack holds one row, the rule lands
            // at 1, and placeRow then inserts at 2.
            stack_->addWidget(new PanelRule(this));
        }
        placeRow(index);
    }
}

void RecordingPermissionsBlock::setPermissions(RecordingPermissions permissions) {
    // The new values must be in place before the loop, because granted and placeRow both read
    // permissions_. A change in the actions alone rebuilds nothing, since grant looks them up on
    // each click.
    const RecordingPermissions before = std::exchange(permissions_, std::move(permissions));
    const std::array<bool, 3> was{before.microphoneGranted, before.systemAudioGranted,
                                  before.notificationsGranted};
    for (int index = 0; index < static_cast<int>(rows_.size()); ++index) {
        if (was.at(static_cast<std::size_t>(index)) != granted(index)) {
            placeRow(index);
        }
    }
}

void RecordingPermissionsBlock::placeRow(int index) {
    const RecordingGrantText& text = kRecordingGrants.at(static_cast<std::size_t>(index));
    auto* row = new PermissionGrantRow(
        text.title, text.detail, text.symbol, granted(index), [this, index] { grant(index); }, this);
    PermissionGrantRow*& slot = rows_.at(static_cast<std::size_t>(index));
    if (slot != nullptr) {
        // replaceWidget hands back the old layout item, which the caller owns. Deleting it frees
        // only the item, and the old row itself still has to be disposed of below.
        delete stack_->replaceWidget(slot, row);
        // The grant may change while the old row's own button is still handling its click.
        slot->hide();
        slot->deleteLater();
    } else {
        stack_->insertWidget(recordingRowSlot(index), row);
    }
    slot = row;
}

bool RecordingPermissionsBlock::granted(int index) const {
    switch (index) {
        case 0:
            return permissions_.microphoneGranted;
        case 1:
            return permissions_.systemAudioGranted;
        default:
            return permissions_.notificationsGranted;
    }
}

void RecordingPermissionsBlock::grant(int index) const {
    const auto& action = index == 0   ? permissions_.onGrantMicrophone
                         : index == 1 ? permissions_.onGrantSystemAudio
                                      : permissions_.onGrantNotifications;
    if (hookInstalledOrLogged(action, "a permission's grant")) {
        action();
    }
}

// The base panel fills the card; the card's outline is drawn again over it.
void RecordingPermissionsBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on whole pixels: at a width of 100 the path
    // runs from 0.5 to 99.5, and the stroke covers 0 to 1 and 99 to 100.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto shape = KitShapes::roundedRect(panel, SettingsGroup::kCornerRadius);
    painter.fillPath(shape, LibraryPalette::bgBase().resolved(this));
    painter.setPen(QPen(SettingsInk::of(this).border(), 1));
    painter.drawPath(shape);
}

}  // namespace ruzovired
