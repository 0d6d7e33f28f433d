#pragma once

#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QPainter;

namespace ruzovired {

struct SettingsInk;

// The still stand-in for a pop-up menu while a pane renders for a snapshot: the menu's text and the
// up-and-down chevrons in the muted colour. Takes no input. Main thread only.
class SettingsPopLabel final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kSpacing = 4;

    explicit SettingsPopLabel(const QString& text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    QSize sizeHint() const override;

    // The text and chevrons side by side, centred vertically, for any control that shows them.
    static QSizeF sizeFor(const QString& text);
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, const SettingsInk& ink);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

}  // namespace ruzovired
