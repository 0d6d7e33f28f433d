#pragma once

#include <functional>
#include <optional>

#include <QtWidgets/QWidget>

#include "library/MeetingsList.h"
#include "library/marks/CompanyMarkView.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace ruzovired {

class AccessibleClickArea;
class LibraryPlayButton;
class MeetingsFaceStack;

class MeetingsDetailLine;

// One meeting of the list: company mark, title with its to-do count, detail line, time and a more
// menu of the row's actions. While its recording plays, a stop button stands in for the mark and
// stops it as the menu's Stop does. Hover tints it; a press on a row with a meeting opens that meeting.
// Updated in place when its entry changes, so hover survives a refresh. Titles are plain text in
// the label, its tooltip and the menu. A row with a meeting takes Tab focus, tints as when hovered
// and opens with Space or Return; to a screen reader it is a button whose default action opens it.
// The more menu is the next Tab stop, shown while it or its row has focus. Main thread only.
class MeetingsRowView : public QWidget {
    Q_OBJECT

  public:
    enum class Highlight { hover, pressed, people };

    struct Actions {
        std::function<void()> onOpen = [] {};
        std::function<void(MeetingsList::MenuItem::Kind)> onMenu = [](MeetingsList::MenuItem::Kind) {};
        std::function<void()> onRetry = [] {};
    };

    MeetingsRowView(MeetingsList::Entry entry, bool isPlaying, bool isRetrying,
                    CompanyMarkView::ImageLookup markImage, std::optional<Highlight> forced, Actions actions,
                    QWidget* parent = nullptr);

    void setEntry(MeetingsList::Entry entry, bool isPlaying, bool isRetrying,
                  std::optional<Highlight> forced);
    const MeetingsList::Entry& entry() const { return entry_; }
    // The more menu as it would open now.
    std::unique_ptr<QMenu> buildMenu();
    QColor highlightColour() const;
    const QLabel& titleLabel() const { return *title_; }
    const MeetingsDetailLine* detailLine() const { return detail_; }
    // The attendees' faces under the time; nothing when no one else attended.
    MeetingsFaceStack* faces() const { return faces_; }
    // The room the faces keep at their trailing end for the overlay more button; 0 without one.
    double facesMoreSlot() const;
    bool isHovering() const { return hovering_; }
    // The more button: inline beside the time column on a row without a detail line, else over the
    // row's bottom-trailing corner; shown while hovered or forced.
    const QWidget& moreButton() const { return *more_; }
    // Shown in the mark's place while the row's recording plays.
    const LibraryPlayButton& stopButton() const { return *stop_; }
    bool isMoreShown() const;
    // The keyboard's and screen readers' way to the more menu, named "More for " and the title.
    AccessibleClickArea& moreControl() const { return *moreControl_; }
    // Whether the row can be opened: only a row with a meeting behind it.
    bool opens() const { return entry_.row.meetingId.has_value(); }
    // What a press on the row does: opens its meeting, when it has one.
    void open();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followFocus();
    void applyEntry();
    void applyFaces();
    void placeMore();
    bool moreShown() const;
    bool moreIsInline() const;

    MeetingsList::Entry entry_;
    bool isPlaying_;
    bool isRetrying_;
    std::optional<Highlight> forced_;
    Actions actions_;
    bool hovering_ = false;
    bool pressed_ = false;
    CompanyMarkView* mark_;
    LibraryPlayButton* stop_;
    QLabel* title_;
    QLabel* todo_;
    MeetingsDetailLine* detail_;
    QLabel* time_;
    QWidget* more_;
    AccessibleClickArea* moreControl_;
    QHBoxLayout* row_ = nullptr;
    QVBoxLayout* timeColumn_ = nullptr;
    MeetingsFaceStack* faces_ = nullptr;
    // What the faces were built from: the names and whether their list shows permanently.
    std::optional<std::pair<std::vector<std::string>, bool>> facesBuiltFrom_;
};

}  // namespace ruzovired
