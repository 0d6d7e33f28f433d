#pragma once

// Every state of a folder that a power loss may leave behind in the middle of a traced run, in the
// manner of ALICE (Pillai et al., OSDI 2014). A file's writes and cuts reach the disk up to its last
// flush, then any prefix of the rest, the first one left out possibly half written; a folder's
// entries (new files and folders, renames, removals) up to its last flush, then any prefix of the
// rest; and the files and folders do so independently of one another. Keeping each one's own order
// is the only thing assumed beyond what a flush promises.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FileCall.h"

namespace ruzovired::testing {

// Relative path to contents; a folder has none.
using DiskImage = std::map<std::string, std::optional<std::string>>;

class CrashStates {
  public:
    // Takes what is below the folder now as on the disk for good.
    explicit CrashStates(const std::filesystem::path& folder) : base_(std::filesystem::canonical(folder)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base_)) {
            const auto name = relative(entry.path());
            if (entry.is_directory()) {
                start_.names[name] = kFolder;
            } else {
                const int inode = start_.next++;
                start_.names[name] = inode;
                start_.contents[inode] = readWhole(entry.path());
            }
        }
    }

    // Reads the calls once the run is over.
    void analyse(const std::vector<FileCall>& calls) {
        calls_ = calls;
        steps_.clear();
        Model logical = start_;
        for (std::size_t i = 0; i < calls_.size(); ++i) {
            steps_.push_back(stepFor(calls_[i], logical));
        }
    }

    std::size_t callCount() const { return calls_.size(); }

    // The distinct images a power loss after the first `issued` calls may leave.
    std::set<DiskImage> after(std::size_t issued) const {
        std::map<std::string, std::vector<std::size_t>> unflushed;
        std::vector<bool> kept(issued, false);
        for (std::size_t i = 0; i < issued; ++i) {
            const auto& step = steps_[i];
            if (step.isFlush) {
                for (auto index : unflushed[step.stream]) {
                    kept[index] = true;
                }
                unflushed[step.stream].clear();
            } else if (!step.stream.empty()) {
                unflushed[step.stream].push_back(i);
            }
        }
        std::vector<std::vector<std::size_t>> open;
        for (auto& [stream, indices] : unflushed) {
            if (!indices.empty()) {
                open.push_back(indices);
            }
        }
        std::set<DiskImage> images;
        std::vector<Choice> choices(open.size());
        enumerate(open, 0, choices, kept, issued, images);
        return images;
    }

    // Writes the image below the folder, which must exist and be empty.
    static void materialize(const DiskImage& image, const std::filesystem::path& into) {
        for (const auto& [name, contents] : image) {
            const auto path = into / name;
            if (!contents) {
                std::filesystem::create_directories(path);
                continue;
            }
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << *contents;
        }
    }

  private:
    static constexpr int kFolder = -1;

    struct Model {
        std::map<std::string, int> names;  // kFolder or an inode
        std::map<int, std::string> contents;
        int next = 0;
    };
    // Which stream a call belongs to ("" for none) and, for a call on a file, which inode.
    struct Step {
        std::string stream;
        bool isFlush = false;
        int inode = kFolder;
    };
    // How much of one stream's unflushed calls reached the disk, the next one possibly torn.
    struct Choice {
        std::size_t count = 0;
        bool tornNext = false;
    };

    std::string relative(const std::filesystem::path& path) const {
        const auto name = path.lexically_relative(base_).string();
        if (name.empty() || name.starts_with("..")) {
            throw std::logic_error("a traced call outside the folder: " + path.string());
        }
        return name;
    }
    std::string parentOf(const std::string& name) const {
        return std::filesystem::path(name).parent_path().string();
    }
    static std::string readWhole(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string folderStream(const std::string& folder) { return "folder:" + folder; }
    static std::string fileStream(int inode) { return "file:" + std::to_string(inode); }

    Step stepFor(const FileCall& call, Model& logical) const {
        const auto name = relative(call.path);
        switch (call.kind) {
            case FileCall::Kind::createFile: {
                const int inode = logical.next++;
                logical.names[name] = inode;
                return {folderStream(parentOf(name)), false, inode};
            }
            case FileCall::Kind::makeFolder:
                logical.names[name] = kFolder;
                return {folderStream(parentOf(name)), false, kFolder};
            case FileCall::Kind::write:
            case FileCall::Kind::truncate:
                return {fileStream(logical.names.at(name)), false, logical.names.at(name)};
            case FileCall::Kind::syncFile:
                return {fileStream(logical.names.at(name)), true, kFolder};
            case FileCall::Kind::syncFolder:
                return {folderStream(name == "." ? "" : name), true, kFolder};
            case FileCall::Kind::rename: {
                const auto target = relative(call.target);
                if (parentOf(target) != parentOf(name)) {
                    throw std::logic_error("a traced rename between folders");
                }
                logical.names[target] = logical.names.at(name);
                logical.names.erase(name);
                return {folderStream(parentOf(name)), false, kFolder};
            }
            case FileCall::Kind::unlink:
                logical.names.erase(name);
                return {folderStream(parentOf(name)), false, kFolder};
        }
        return {};
    }

    void enumerate(const std::vector<std::vector<std::size_t>>& open, std::size_t stream,
                   std::vector<Choice>& choices, std::vector<bool>& kept, std::size_t issued,
                   std::set<DiskImage>& images) const {
        if (stream == open.size()) {
            images.insert(imageOf(kept, open, choices, issued));
            return;
        }
        const auto& indices = open[stream];
        for (std::size_t count = 0; count <= indices.size(); ++count) {
            for (bool torn : {false, true}) {
                if (torn &&
                    (count == indices.size() || calls_[indices[count]].kind != FileCall::Kind::write ||
                     calls_[indices[count]].bytes.size() < 2)) {
                    continue;
                }
                choices[stream] = {count, torn};
                enumerate(open, stream + 1, choices, kept, issued, images);
            }
        }
    }

    DiskImage imageOf(std::vector<bool> kept, const std::vector<std::vector<std::size_t>>& open,
                      const std::vector<Choice>& choices, std::size_t issued) const {
        std::set<std::size_t> torn;
        for (std::size_t s = 0; s < open.size(); ++s) {
            for (std::size_t i = 0; i < choices[s].count; ++i) {
                kept[open[s][i]] = true;
            }
            if (choices[s].tornNext) {
                torn.insert(open[s][choices[s].count]);
            }
        }
        Model disk = start_;
        for (std::size_t i = 0; i < issued; ++i) {
            if (kept[i] || torn.contains(i)) {
                apply(calls_[i], steps_[i], torn.contains(i), disk);
            }
        }
        return linked(disk);
    }

    void apply(const FileCall& call, const Step& step, bool torn, Model& disk) const {
        const auto name = relative(call.path);
        switch (call.kind) {
            case FileCall::Kind::createFile:
                disk.names[name] = step.inode;
                break;
            case FileCall::Kind::makeFolder:
                disk.names[name] = kFolder;
                break;
            case FileCall::Kind::write: {
                auto& contents = disk.contents[step.inode];
                const auto bytes = torn ? call.bytes.substr(0, call.bytes.size() / 2) : call.bytes;
                if (contents.size() < call.offset + bytes.size()) {
                    contents.resize(call.offset + bytes.size(), '\0');
                }
                contents.replace(call.offset, bytes.size(), bytes);
                break;
            }
            case FileCall::Kind::truncate:
                disk.contents[step.inode].resize(call.offset, '\0');
                break;
            case FileCall::Kind::rename: {
                const auto found = disk.names.find(name);
                if (found != disk.names.end()) {
                    disk.names[relative(call.target)] = found->second;
                    disk.names.erase(name);
                }
                break;
            }
            case FileCall::Kind::unlink:
                disk.names.erase(name);
                break;
            case FileCall::Kind::syncFile:
            case FileCall::Kind::syncFolder:
                break;
        }
    }

    // What can be reached from the folder: an entry in a folder whose own entry was lost is gone too.
    static DiskImage linked(const Model& disk) {
        DiskImage image;
        for (const auto& [name, inode] : disk.names) {
            bool reachable = true;
            for (auto up = std::filesystem::path(name).parent_path(); !up.empty(); up = up.parent_path()) {
                const auto found = disk.names.find(up.string());
                if (found == disk.names.end() || found->second != kFolder) {
                    reachable = false;
                    break;
                }
            }
            if (!reachable) {
                continue;
            }
            if (inode == kFolder) {
                image[name] = std::nullopt;
            } else {
                const auto found = disk.contents.find(inode);
                image[name] = found == disk.contents.end() ? std::string() : found->second;
            }
        }
        return image;
    }

    std::filesystem::path base_;
    Model start_;
    std::vector<FileCall> calls_;
    std::vector<Step> steps_;
};

}  // namespace ruzovired::testing
