#pragma once

#include <functional>
#include <memory>

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace ruzovired {

class LibraryView;
class LibraryWindowModel;
class PaletteLabel;

// The host of one library window model: the model's error line above the list it shows, the model
// reloaded and refreshed every 3 seconds while the host is on screen, playback and refresh stopped
// when it leaves, and every intent of the list turned into a call on the model. The model is made
// once, from the factory, and lives as long as the host. Draws no background of its own over a
// glass backdrop, else the base colour; rows do not scroll while rendered to an image. Main thread.
class LibraryWindow final : public QWidget {
    Q_OBJECT

  public:
    // What the host lists. Only the recordings list is built here; the meetings list plugs in at
    // `makeList`.
    enum class Style { library, meetingsList };

    using ModelFactory = std::function<std::unique_ptr<LibraryWindowModel>()>;

    static constexpr double kRefreshInterval = 3;

    LibraryWindow(const ModelFactory& makeModel, bool fillsWidth, Style style, QWidget* parent = nullptr);
    ~LibraryWindow() override;

    LibraryWindowModel& model() const { return *model_; }
    Style style() const { return style_; }
    // The list shown in the library style; nothing in another style.
    LibraryView* libraryView() const { return libraryView_; }
    PaletteLabel* errorLine() const { return errorLine_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* makeList();
    LibraryView* makeLibraryView();
    void present();

    std::unique_ptr<LibraryWindowModel> model_;
    Style style_;
    bool fillsWidth_;
    // The summary footer; the Meetings pane's host shows it.
    bool showsMeetingsFooter_;
    PaletteLabel* errorLine_ = nullptr;
    LibraryView* libraryView_ = nullptr;
};

}  // namespace ruzovired
