#pragma once

#include <QtWidgets/QWidget>

class QLineEdit;

namespace ruzovired {

class HaloElidedLabel;

// The classify card's text field: a one-line plain field at 12 px on the sunken
// colour, 6 px corners, outlined strongly while it holds the keyboard focus.
// While a snapshot renders it shows the text as static text (the placeholder,
// faint, when empty) and takes no focus. The text comes from `setText`, which
// leaves the caret alone when the text is the field's own. Main thread only.
class ClassifySunkenField final : public QWidget {
    Q_OBJECT

  public:
    explicit ClassifySunkenField(const QString& placeholder, QWidget* parent = nullptr);

    void setText(const QString& text);
    QLineEdit& edit() const { return *edit_; }
    const HaloElidedLabel& staticText() const { return *static_; }
    bool isFocused() const;

  signals:
    void textEdited(const QString& text);
    void returnPressed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void showStaticText();

    QString placeholder_;
    QLineEdit* edit_;
    HaloElidedLabel* static_;
};

}  // namespace ruzovired
