#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

// Key symbols in a thin outlined cap, in the muted colour. Main thread only.
class SettingsKeyHint : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsKeyHint(const QString& keys, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    const QString& keys() const { return keys_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString keys_;
};

}  // namespace ruzovired
