#pragma once

#include <QtWidgets/QAbstractButton>

#include "settings/RuzoviredAppearance.h"

namespace ruzovired {

// One appearance choice as a button: a 120 × 76 tile with a miniature recording pill over the
// choice's backdrop (System split light and dark), ringed in the accent when it is the stored
// choice, over the choice's name, semibold when ringed. Its accessible name is the name, and the
// stored choice reads as checked. A click only reports; the pane stores. Main thread only.
class AppearanceThumbnail final : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr double kTileWidth = 120;
    static constexpr double kTileHeight = 76;

    explicit AppearanceThumbnail(RuzoviredAppearance choice, QWidget* parent = nullptr);

    RuzoviredAppearance choice() const { return choice_; }
    void setRinged(bool ringed);
    bool isRinged() const { return isChecked(); }
    // "System", "Light", "Dark".
    static QString title(RuzoviredAppearance choice);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // A click leaves the ring as it is: the pane rings the choice once it is stored.
    void nextCheckState() override { setChecked(isChecked()); }

  private:
    RuzoviredAppearance choice_;
};

}  // namespace ruzovired
