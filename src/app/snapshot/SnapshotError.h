#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ruzovired {

// Why the snapshot mode stopped; `what()` is the text printed after "snapshot failed: ".
class SnapshotError : public std::runtime_error {
  public:
    enum class Kind {
        badAppearance,   // "--halo-appearance" with a value other than "light" or "dark"
        folderNotMade,   // the output folder could not be created
        noPngData,       // a surface gave no image
        fileNotWritten,  // a PNG could not be written
    };

    static SnapshotError badAppearance(std::string value);
    static SnapshotError folderNotMade(const std::filesystem::path& folder, int error);
    static SnapshotError noPngData(std::string surface);
    static SnapshotError fileNotWritten(const std::filesystem::path& file, int error);

    Kind kind() const { return kind_; }
    // The appearance value, the folder, the surface name or the file, as the kind says.
    const std::string& subject() const { return subject_; }
    // The error number of a folder or file failure; 0 otherwise.
    int error() const { return error_; }

  private:
    SnapshotError(Kind kind, std::string subject, int error, const std::string& description);

    Kind kind_;
    std::string subject_;
    int error_;
};

}  // namespace ruzovired
