#pragma once

#include <QtWidgets/QWidget>

#include "halo/onboarding/HaloOnboardingView.h"

namespace ruzovired {

class HaloButton;
class HaloParagraph;
class HaloSymbolGlyph;

// One permission of the onboarding's permissions step: a divider above every row but the first, the
// symbol tile (filled and green once granted), the title with its sentence (a warning in semibold),
// and the row's button or a check mark. Built from its row; keeps nothing else. Main thread only.
class HaloOnboardingPermissionRowView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kTileSide = 22;

    HaloOnboardingPermissionRowView(HaloOnboardingView::PermissionRow row, bool isFirst,
                                    QWidget* parent = nullptr);

    const HaloOnboardingView::PermissionRow& row() const { return row_; }
    bool hasDivider() const { return divider_ != nullptr; }
    // Space above the row's content: 2 for the first row, 9 for the others.
    int topInset() const;
    const HaloParagraph& detail() const { return *detail_; }
    // The row's button; null when the permission is granted.
    HaloButton* button() const { return button_; }
    // The check mark; null while the permission is missing.
    HaloSymbolGlyph* checkMark() const { return check_; }

  private:
    HaloOnboardingView::PermissionRow row_;
    QWidget* divider_ = nullptr;
    HaloParagraph* detail_ = nullptr;
    HaloButton* button_ = nullptr;
    HaloSymbolGlyph* check_ = nullptr;
    int topInset_ = 0;
};

}  // namespace ruzovired
