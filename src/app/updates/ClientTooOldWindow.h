#pragma once

#include <QtWidgets/QWidget>
#include <functional>

#include "auth/ClientTooOld.h"

namespace ruzovired {

class ClientTooOldUpdateFlow;
class ClientTooOldView;

// The "Update Orvik" window: stays above other windows until an update takes over, has a title but
// no close, minimise or resize button, and shows the flow's state under the refusal's text. A close
// by the window manager is reported, never refused. Main thread only; the flow outlives it.
class ClientTooOldWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr const char* kTitle = "Update Orvik";

    ClientTooOldWindow(ClientTooOldUpdateFlow& flow, const ClientTooOld& refusal,
                       std::function<void()> onClose);

    // Lets other windows (the update's own) come above it.
    void dropStayOnTop();
    const ClientTooOldView& view() const { return *view_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void showFlowState();

    ClientTooOldUpdateFlow& flow_;
    ClientTooOldView* view_;
    std::function<void()> onClose_;
};

}  // namespace ruzovired
