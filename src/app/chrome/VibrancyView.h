#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

// Where the other desktop blurs what lies behind the window. This desktop offers no blur, so the
// view draws nothing and the translucent colours above it carry the look.
class VibrancyView : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;
};

}  // namespace ruzovired
