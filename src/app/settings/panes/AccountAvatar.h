#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

// The signed-in user's initials, white and bold, in a 44-point accent disc after a 14-point lead.
// Decorative: the row beside it names the user. Main thread only; Qt ownership.
class AccountAvatar final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kDiameter = 44;
    static constexpr int kLead = 14;

    explicit AccountAvatar(QString initials, QWidget* parent = nullptr);

    const QString& initials() const { return initials_; }
    QSize sizeHint() const override { return {kLead + kDiameter, kDiameter}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString initials_;
};

}  // namespace ruzovired
