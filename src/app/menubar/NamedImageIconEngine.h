#pragma once

#include <QtGui/QIconEngine>
#include <QtGui/QImage>

namespace ruzovired {

// An icon that is both a theme name and a drawn image: a tray host that finds the name in the
// desktop's icon theme draws that icon (and recolours a symbolic one to suit its panel); any other
// asks for pixmaps and gets the image, scaled to fit the asked size and centred. A null image makes
// a null icon. Value-like; main thread only, as every icon.
class NamedImageIconEngine final : public QIconEngine {
  public:
    NamedImageIconEngine(QString name, QImage image);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    QString iconName() override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;

  private:
    QString name_;
    QImage image_;
};

}  // namespace ruzovired
