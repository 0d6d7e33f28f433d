#pragma once

#include <QtWidgets/QWidget>

#include "updates/UpdateWindowActions.h"
#include "updates/UpdateWindowContent.h"

namespace ruzovired {

// The "Software Update" window: what the updater has to say, with "Install and Relaunch" and
// "Later" when it offers a build, else one "OK". Any way it closes is reported once. Main thread
// only.
class UpdateWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 400;

    UpdateWindow(const UpdateWindowContent& content, UpdateWindowActions actions, QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    UpdateWindowActions actions_;
    bool reportedClose_ = false;
};

}  // namespace ruzovired
