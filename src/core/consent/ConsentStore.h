#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "consent/ConsentStoring.h"

namespace ruzovired {

// The user's answers in one JSON file, "consent.json": {"decisions": {<external id>: <decision>}}.
// The store holds only the path: every operation re-reads the file under the process-wide
// `ioLock()`, and a change rewrites it whole and atomically with mode 0600, excluded from backups.
//
// A decision that does not decode is logged and skipped; the others stand. A file that cannot be
// read at all (unreadable, not JSON, no "decisions" object) reads as empty and is set aside as
// "consent.json.unreadable" before a change writes a new one. `save` and `forget` throw FileError
// when creating the folder, setting the old file aside or writing fails; the file then stays as it
// was.
class ConsentStore final : public ConsentStoring {
  public:
    explicit ConsentStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    // "consent.json" in the default recordings root; FileError when no data folder can be had.
    static std::filesystem::path defaultURL();
    static std::filesystem::path url(const std::filesystem::path& root) { return root / "consent.json"; }

    const std::filesystem::path& fileURL() const { return fileURL_; }

    std::optional<ConsentDecision> decision(const std::string& meetingExternalId) const override;
    void save(const ConsentDecision& decision) override;
    // An id without a decision writes nothing: the file stays untouched, even one that cannot be
    // read.
    void forget(const std::string& meetingExternalId) override;
    void deleteAll() override;

    // Held from the read of the file to the end of its write, by every store whatever its file.
    static std::mutex& ioLock();

  private:
    std::filesystem::path fileURL_;
};

}  // namespace ruzovired
