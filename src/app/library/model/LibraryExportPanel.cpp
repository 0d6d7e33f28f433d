/*
 * Builds a directory dialog, hands it to a runner that shows it, and turns the outcome into a path
 * or nothing.
 */
#include "library/model/LibraryExportPanel.h"

#include <QtWidgets/QFileDialog>

#include "library/LibraryCopy.h"

namespace ruzovired::LibraryExportPanel {

namespace {

QString exportPanelText(std::string_view text) {
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::optional<std::filesystem::path> chooseFolder(std::string_view title) {
    // The runner given here blocks in the dialog's own event loop until the user answers.
    return chooseFolder(title, [](QFileDialog& dialog) { return dialog.exec(); });
}

std::optional<std::filesystem::path> chooseFolder(std::string_view title, const Runner& run) {
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, exportPanelText(LibraryCopy::exportPanelPrompt));
    // The message doubles as the window title: the dialog has no message line of its own.
    dialog.setWindowTitle(exportPanelText(LibraryCopy::exportPanelMessage(title)));
    // Any result code but Accepted counts as a cancel, and the selection is not read.
    if (run(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    const auto chosen = dialog.selectedFiles();
    if (chosen.size() != 1) {
        return std::nullopt;
    }
    return std::filesystem::path(chosen.front().toStdString());
}

}  // namespace ruzovired::LibraryExportPanel
