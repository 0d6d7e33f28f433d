#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace ruzovired {

// Draws the sidebar's rows: a pane's label on the second surface when it is the selected row, and
// the muted "Settings" section header. A row carries its pane in `kPaneRole`; the header carries
// none. Main thread only; owned by its list.
class SettingsSidebarDelegate final : public QStyledItemDelegate {
  public:
    static constexpr int kPaneRole = Qt::UserRole + 1;
    static constexpr int kRowHeight = 32;
    static constexpr int kHeaderHeight = 34;
    static constexpr double kHeaderPixels = 11;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    void paintHeader(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};

}  // namespace ruzovired
