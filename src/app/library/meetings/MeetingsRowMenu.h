#pragma once

#include <QtWidgets/QMenu>

class QStyleOptionMenuItem;

namespace ruzovired {

// The menu of a meeting row: a plain QMenu whose actions marked destructive (markDestructive) draw
// their text in the risk ink of the scheme it opens in, as an enabled item only (a disabled one keeps
// the style's disabled colour). Owned by whoever opens it; main thread only.
class MeetingsRowMenu final : public QMenu {
    Q_OBJECT

  public:
    explicit MeetingsRowMenu(QWidget* parent = nullptr);

    static void markDestructive(QAction& action);
    static bool isDestructive(const QAction& action);
    // The style option the menu draws the action with.
    QStyleOptionMenuItem styleOptionFor(const QAction* action) const;

  protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace ruzovired
