#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

// The one-line strip over the meetings list while the feed is offline: a warning dot and the text,
// cut to one line, over a hairline. No action. Main thread only.
class MeetingsOfflineBanner : public QWidget {
    Q_OBJECT

  public:
    explicit MeetingsOfflineBanner(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

}  // namespace ruzovired
