#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace ruzovired {

class MeetingsPeopleList;

// Up to three overlapping faces of the other attendees, earlier ones on top, then "+N" for the
// rest. Hovering the stack opens a non-grabbing popover below it with every name, closed on leave;
// a click on the faces does nothing. A stack under a row's more button keeps a slot of `moreSlot`
// points at its trailing end: the faces sit flush with that end while the button is out of sight
// and move to the slot's leading side while it shows, so the button never covers a face and the
// row's columns keep their widths. Rendered to an image, the list can show permanently at the
// top-trailing corner instead. Names are plain text. Main thread only.
class MeetingsFaceStack final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kFaceSize = 20;
    static constexpr double kRing = 1.5;
    static constexpr int kOverlap = 2;

    MeetingsFaceStack(std::vector<std::string> names, bool showsListForSnapshot, double moreSlot,
                      QWidget* parent = nullptr);
    ~MeetingsFaceStack() override;

    // The slot's width (0: none) and whether the more button stands in it now.
    void setMoreSlot(double width, bool taken);
    double moreSlot() const { return moreSlot_; }
    bool isMoreSlotTaken() const { return moreSlotTaken_; }
    // Where the faces and the overflow count are drawn, in the stack's coordinates.
    QRectF contentRect() const;
    // The faces drawn and the overflow text, if any.
    int faceCount() const;
    std::optional<QString> overflowText() const;
    // The left edge of each face.
    std::vector<int> faceOffsets() const;
    bool isHovering() const { return popover_ != nullptr; }
    QWidget* popover() const { return popover_.get(); }
    MeetingsPeopleList* snapshotList() const { return snapshotList_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void openPopover();
    void closePopover();
    void placeSnapshotList();
    int facesWidth() const;
    int contentWidth() const;

    std::vector<std::string> names_;
    double moreSlot_;
    bool moreSlotTaken_ = false;
    std::unique_ptr<QWidget> popover_;
    MeetingsPeopleList* snapshotList_ = nullptr;
    // The card around the permanent list; it may live in the window, so the stack deletes it.
    QPointer<QWidget> snapshotCard_;
};

}  // namespace ruzovired
