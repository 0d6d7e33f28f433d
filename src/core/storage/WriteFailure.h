#pragma once

#include <exception>

namespace ruzovired {

// Whether an error from writing a recording means the disk is full or the storage has gone away.
// Errors arrive wrapped (std::throw_with_nested); both tests look through the chain of underlying
// errors, at most 8 errors deep (the given one and 7 beneath it).
namespace WriteFailure {

// ENOSPC or EDQUOT, from a std::system_error of the generic or system category or a FileError.
bool isDiskFull(const std::exception& error);
bool isDiskFull(const std::exception_ptr& error);

// The store's notFound, or EIO or ENOENT as above.
bool isStorageUnavailable(const std::exception& error);
bool isStorageUnavailable(const std::exception_ptr& error);

}  // namespace WriteFailure

}  // namespace ruzovired
