#pragma once

#include <optional>

#include <QtWidgets/QWidget>

class QLabel;

namespace ruzovired {

// One row of a card: a 13.04 label with an optional muted detail that wraps to its full height,
// and a trailing control. The detail is plain text unless it is one of the application's own
// texts written with inline markdown (never a text from outside). Main thread only.
class SettingsRow : public QWidget {
    Q_OBJECT

  public:
    SettingsRow(const QString& label, const std::optional<QString>& detail, bool detailIsMarkdown,
                QWidget* trailing = nullptr, QWidget* parent = nullptr);

    const QLabel& label() const { return *label_; }
    const QLabel* detail() const { return detail_; }
    // Shows another detail text in place; a row made without a detail keeps none.
    void setDetail(const QString& detail);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* label_;
    QLabel* detail_ = nullptr;
};

}  // namespace ruzovired
