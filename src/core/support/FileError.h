#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ruzovired {

// A failed file-system call: the errno it gave, the name of the operation and the path it was
// working on. The message reads "<operation> <path>: <system error text>".
class FileError : public std::runtime_error {
  public:
    FileError(int errorNumber, std::string operation, std::filesystem::path path);

    int errorNumber() const { return errorNumber_; }
    const std::string& operation() const { return operation_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    int errorNumber_;
    std::string operation_;
    std::filesystem::path path_;
};

}  // namespace ruzovired
