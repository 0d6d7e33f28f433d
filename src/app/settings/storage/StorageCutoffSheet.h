#pragma once

#include <chrono>
#include <functional>

#include <QtWidgets/QDialog>

#include "library/LibraryCutoffPlan.h"

namespace ruzovired {

class LibraryCutoffChooser;
class LibraryWindowModel;

// The window-modal sheet that deletes recordings older than a chosen age: the library's cut-off
// chooser for the model's plan on the library's base colour. A segment plans again as of now,
// Cancel returns the library to browsing, confirming deletes through the model's confirmation
// (only the planned recordings that still qualify); closing the sheet in any other way returns to
// browsing. Main thread only; the model must outlive the sheet.
class StorageCutoffSheet final : public QDialog {
    Q_OBJECT

  public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    StorageCutoffSheet(LibraryWindowModel& library, Now now, QWidget* parent);

    // Shows the chooser for this plan; the same plan again changes nothing.
    void showPlan(const LibraryCutoffPlan& plan);
    LibraryCutoffChooser* chooser() const { return chooser_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LibraryWindowModel& library_;
    Now now_;
    LibraryCutoffChooser* chooser_ = nullptr;
    std::optional<LibraryCutoffPlan> plan_;
};

}  // namespace ruzovired
