#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

class QFileDialog;

namespace ruzovired {

// Asks the user for the folder an export goes into: a modal directory dialog that can make new
// folders, accept label "Export", with a message naming the recording. Only an accepted dialog
// yields a folder. Main thread only.
namespace LibraryExportPanel {

// Runs the dialog and answers with its result code; tests answer in place of the user.
using Runner = std::function<int(QFileDialog&)>;

std::optional<std::filesystem::path> chooseFolder(std::string_view title);
std::optional<std::filesystem::path> chooseFolder(std::string_view title, const Runner& run);

}  // namespace LibraryExportPanel

}  // namespace ruzovired
