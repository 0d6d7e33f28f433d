#pragma once

#include <optional>

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

class QPainter;

namespace ruzovired {

// A person's round picture: the image filling a circle of the diameter (cropped to keep its
// aspect), or without one the initials in 9 px bold on an accent or neutral disc. Decorative,
// hidden from accessibility. Main thread only.
class HaloAvatar : public QWidget {
    Q_OBJECT

  public:
    enum class Style { accent, neutral };

    HaloAvatar(QString initials, double diameter, std::optional<QImage> image, Style style,
               QWidget* parent = nullptr);

    void setValue(QString initials, double diameter, std::optional<QImage> image, Style style);
    const QString& initials() const { return initials_; }
    double diameter() const { return diameter_; }
    bool hasImage() const { return image_.has_value(); }
    Style style() const { return style_; }

    QSize sizeHint() const override;

    // Draws an avatar into a square of the painter, in the colours of the scheme the widget draws
    // in; for views that paint avatars without hosting this widget.
    static void paint(QPainter& painter, const QRectF& square, const QString& initials,
                      const std::optional<QImage>& image, Style style, const QWidget* scheme);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString initials_;
    double diameter_;
    std::optional<QImage> image_;
    Style style_;
};

}  // namespace ruzovired
