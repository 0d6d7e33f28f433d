/*
 * Asks for a yes or no to one move plan and reports the answer to the changer. The texts are
 * worked out from the plan once, on construction, and the plan itself is not kept, so a different
 * plan needs a new sheet.
 */
#include "settings/storage/StorageMoveSheet.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "library/LibraryFormat.h"
#include "library/LibraryPalette.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

StorageMoveSheet::StorageMoveSheet(RecordingsFolderChanger& folder, const RecordingsFolderChanger::Plan& plan,
                                   QWidget* parent)
    : QDialog(parent),
      cancel_(new QPushButton("Cancel", this)),
      move_(new QPushButton("Move", this)),
      title_(QString::fromStdString(
          RecordingsFolderChanger::sheetTitle(plan.count, RecordingsFolderChanger::folderName(plan.target)))),
      size_(QString::fromStdString(LibraryFormat::size(plan.bytes) + ".")) {
    setObjectName("orvik-storage-move-sheet");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);
    column->addWidget(new PaletteLabel(title_, KitFonts::font(13.04, KitFonts::Weight::semibold),
                                       SettingsInk::adaptive(&SettingsInk::content), true, this));
    column->addWidget(new PaletteLabel(size_, KitFonts::font(13.04),
                                       SettingsInk::adaptive(&SettingsInk::contentMuted), true, this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(move_);
    column->addLayout(buttons);
    // Escape rejects the dialog on its own; Return presses the default button.
    cancel_->setAutoDefault(false);
    // Cancel has given up autoDefault, so keyboard focus on it does not make it the default button
    // and Return still goes to Move.
    move_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Ends with `accept()`, which does not emit `rejected`; otherwise the handler below would
    // cancel the move just confirmed.
    connect(move_, &QPushButton::clicked, this, [this, &folder] {
        folder.confirmMove();
        accept();
    });
    // The Cancel button, Escape and the window's close button all end in `rejected`, so this one
    // connection covers them.
    connect(this, &QDialog::rejected, this, [&folder] { folder.cancelMove(); });
}

void StorageMoveSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::bgBase().resolved(this));
}

QString StorageMoveSheet::titleText() const {
    return title_;
}

QString StorageMoveSheet::sizeText() const {
    return size_;
}

}  // namespace ruzovired
