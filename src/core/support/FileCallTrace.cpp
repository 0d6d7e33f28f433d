/*
 * Keeps one thread-local pointer to the live trace, set by the constructor and cleared by the
 * destructor, through which the static calls find the list to append to.
 */
#include "support/FileCallTrace.h"

#include <stdexcept>
#include <utility>

namespace ruzovired {
namespace {

thread_local FileCallTrace* current = nullptr;

}  // namespace

FileCallTrace::FileCallTrace() {
    if (current != nullptr) {
        // Thrown before the pointer is touched, and a constructor that throws runs no destructor,
        // so the first trace goes on collecting.
        throw std::logic_error("a file call trace is already collecting on this thread");
    }
    current = this;
}

FileCallTrace::~FileCallTrace() {
    current = nullptr;
}

void FileCallTrace::note(FileCall call) {
    if (current != nullptr) {
        current->calls_.push_back(std::move(call));
    }
}

bool FileCallTrace::active() {
    return current != nullptr;
}

}  // namespace ruzovired
