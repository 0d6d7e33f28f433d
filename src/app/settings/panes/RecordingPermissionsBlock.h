#pragma once

#include <array>

#include <QtWidgets/QWidget>

#include "settings/panes/RecordingPermissions.h"

class QVBoxLayout;

namespace ruzovired {

class PermissionGrantRow;

// The Recording pane's permission rows (microphone, call audio, notifications) on a rounded base
// panel, rules between them. A row is made again only when its grant changes; its button always runs
// the latest action. Main thread only; Qt ownership.
class RecordingPermissionsBlock final : public QWidget {
    Q_OBJECT

  public:
    explicit RecordingPermissionsBlock(RecordingPermissions permissions, QWidget* parent = nullptr);

    void setPermissions(RecordingPermissions permissions);
    const RecordingPermissions& permissions() const { return permissions_; }
    // In order: microphone, call audio, notifications.
    PermissionGrantRow& row(int index) const { return *rows_.at(static_cast<std::size_t>(index)); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void placeRow(int index);
    bool granted(int index) const;
    void grant(int index) const;

    RecordingPermissions permissions_;
    QVBoxLayout* stack_ = nullptr;
    std::array<PermissionGrantRow*, 3> rows_{};
};

}  // namespace ruzovired
