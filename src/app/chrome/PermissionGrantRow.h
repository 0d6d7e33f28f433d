#pragma once

#include <functional>

#include <QtCore/QString>
#include <QtWidgets/QWidget>

namespace ruzovired {

class PanelButton;

// One system permission: a symbol tile, the title and its explanation (wrapping as needed), and on
// the right either an "Allow…" button (running the action) or a check mark. Rebuilt by its caller
// when the grant changes; keeps nothing else. Main thread only.
class PermissionGrantRow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kTileSide = 34;

    PermissionGrantRow(const QString& title, const QString& detail, const QString& symbol, bool granted,
                       std::function<void()> action, QWidget* parent = nullptr);

    bool isGranted() const { return granted_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The "Allow…" button; null when granted.
    PanelButton* allowButton() const { return allowButton_; }
    // The check mark, a drawn symbol named for screen readers; null when not granted.
    QWidget* checkMark() const { return checkMark_; }

  private:
    QWidget* makeTile(const QString& symbol);
    QWidget* makeActionSlot(const QString& title, std::function<void()> action);

    bool granted_;
    PanelButton* allowButton_ = nullptr;
    QWidget* checkMark_ = nullptr;
};

}  // namespace ruzovired
