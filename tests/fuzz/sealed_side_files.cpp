// A recording's sealed side files (transcript, attendee names, level envelope) as the store reads
// them back: first the bytes themselves in place of each file, which never open and read as nothing
// or as a corrupt item; then the bytes sealed under the store's key, as a store of another build
// might have written them, which either read as what they hold and survive being written again, or
// read as nothing or a corrupt item. Never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "capture/encoding/ChannelEnvelope.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"

namespace {

using namespace ruzovired;
namespace fs = std::filesystem;

// A folder of this process's own, removed at exit.
fs::path storeFolder() {
    return fs::temp_directory_path() / ("orvik-fuzz-sealed-" + std::to_string(::getpid()));
}

const SymmetricKeyData& storeKey() {
    static const std::uint8_t bytes[SymmetricKeyData::kByteCount] = {7};
    static const SymmetricKeyData key{std::span<const std::uint8_t>(bytes)};
    return key;
}

// An empty folder for the store, removed at exit once the store is gone.
bool clearedForTheRun() {
    fs::remove_all(storeFolder());
    return std::atexit([] { fs::remove_all(storeFolder()); }) == 0;
}

// One store and one recording in it for the whole run.
struct Recording {
    bool cleared = clearedForTheRun();
    RecordingStore store{storeFolder(), std::make_shared<InMemoryRecordingKeyStore>(storeKey())};
    Uuid id = store.begin("meeting-A", std::nullopt).id;
    fs::path folder = store.rootURL() / id.string();

    void put(const char* name, std::span<const std::uint8_t> bytes) const {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void seal(const char* name, std::span<const std::uint8_t> bytes, std::string_view role) const {
        put(name, RecordingCrypto::seal(bytes, storeKey(), id, role));
    }
};

template <class Read>
void corruptOr(Read&& read) {
    try {
        read();
    } catch (const RecordingStoreError& error) {
        if (error.kind() != RecordingStoreError::Kind::corruptItem) {
            std::abort();
        }
    }
}

bool sameEnvelope(const ChannelEnvelope& a, const ChannelEnvelope& b) {
    return a.windowDuration == b.windowDuration && a.peaks.size() == b.peaks.size() &&
           std::memcmp(a.peaks.data(), b.peaks.data(), a.peaks.size() * sizeof(float)) == 0;
}

void readUnsealed(Recording& recording, std::span<const std::uint8_t> bytes) {
    recording.put("transcript.aenc", bytes);
    recording.put("people.sealed", bytes);
    recording.put("me.env.aenc", bytes);
    corruptOr([&] {
        recording.store.readTranscript(recording.id);
        std::abort();  // nobody sealed these bytes
    });
    corruptOr([&] {
        recording.store.readEnvelope(RecordingChannel::me, recording.id);
        std::abort();
    });
    if (!recording.store.readPeople({recording.id}).empty()) {
        std::abort();
    }
}

void readSealed(Recording& recording, std::span<const std::uint8_t> bytes) {
    auto& store = recording.store;
    recording.seal("transcript.aenc", bytes, "transcript");
    if (store.readTranscript(recording.id) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {
        std::abort();
    }
    recording.seal("people.sealed", bytes, "people");
    const auto people = store.readPeople({recording.id});
    if (!people.empty()) {
        const auto names = people.begin()->second;
        store.writePeople(names, recording.id);
        if (store.readPeople({recording.id}).at(recording.id) != names) {
            std::abort();
        }
    }
    recording.seal("me.env.aenc", bytes, "me.env");
    corruptOr([&] {
        const auto envelope = store.readEnvelope(RecordingChannel::me, recording.id);
        store.writeEnvelope(*envelope, RecordingChannel::me, recording.id);
        if (!sameEnvelope(*store.readEnvelope(RecordingChannel::me, recording.id), *envelope)) {
            std::abort();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Recording recording;
    const std::span<const std::uint8_t> bytes(data, size);
    readUnsealed(recording, bytes);
    readSealed(recording, bytes);
    return 0;
}
