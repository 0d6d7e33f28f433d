#pragma once

#include <QtWidgets/QWidget>
#include <cstdint>
#include <functional>
#include <optional>

namespace ruzovired {

class LibraryButton;
class PaletteLabel;

// The client-too-old window's content, top to bottom with 12 pt between: the title, the body
// naming the required build when known, a status line while checking or once the download page
// opened, and the "Update" button at the trailing edge (disabled while checking). 400 pt wide with
// 20 pt of padding, on the application windows' glass backdrop. Main thread only.
class ClientTooOldView final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kWidth = 400;

    ClientTooOldView(std::optional<std::int64_t> minBuild, std::function<void()> onUpdate,
                     QWidget* parent = nullptr);

    void setStatus(bool checking, bool openedDownloadPage);

    const PaletteLabel& statusLine() const { return *status_; }
    const LibraryButton& updateButton() const { return *update_; }

  private:
    PaletteLabel* status_;
    LibraryButton* update_;
};

}  // namespace ruzovired
