#pragma once

#include <functional>
#include <optional>

#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

namespace ruzovired {

class AccessibleClickArea;

// The one-line strip about hiding: the sentence (in the risk colour for a failure), then Undo
// after a separator when given, and a close glyph at the far end when given; over a hairline. No
// timer: it shows until its owner stops showing it. The sentence is plain text cut to one line.
// Undo and the close glyph are reached with Tab and read as the buttons "Undo" and "Dismiss".
// Main thread only.
class MeetingsHideBanner : public QWidget {
    Q_OBJECT

  public:
    using Action = std::function<void()>;

    MeetingsHideBanner(const QString& text, bool isError, std::optional<Action> onUndo,
                       std::optional<Action> onDismiss, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    bool isError() const { return isError_; }
    bool hasUndo() const { return onUndo_.has_value(); }
    bool hasDismiss() const { return onDismiss_.has_value(); }
    QRectF undoRect() const;
    QRectF dismissRect() const;
    // The keyboard's and screen readers' way to Undo and Dismiss; nothing without the action.
    AccessibleClickArea* undoControl() const { return undoControl_; }
    AccessibleClickArea* dismissControl() const { return dismissControl_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    double textRoom() const;

    QString text_;
    bool isError_;
    std::optional<Action> onUndo_;
    std::optional<Action> onDismiss_;
    AccessibleClickArea* undoControl_ = nullptr;
    AccessibleClickArea* dismissControl_ = nullptr;
};

}  // namespace ruzovired
