#pragma once

#include <functional>

#include <QtWidgets/QWidget>

#include "library/LibraryCutoffPlan.h"

namespace ruzovired {

// The cut-off card's content: title, prompt, the four cut-offs as segments (the plan's selected),
// the impact of the plan, then Cancel and the confirm button counting the plan, which a plan that
// covers nothing leaves disabled. It decides
// nothing: a segment asks for a new plan and the host builds the chooser again. Main thread.
class LibraryCutoffChooser : public QWidget {
    Q_OBJECT

  public:
    struct Callbacks {
        std::function<void(LibraryCutoff)> onRequestCutoff;
        std::function<void()> onCancel;
        std::function<void()> onConfirm;
    };

    LibraryCutoffChooser(const LibraryCutoffPlan& plan, Callbacks callbacks, QWidget* parent = nullptr);
};

}  // namespace ruzovired
