#include "support/XdgPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "common/TempDir.h"

namespace ruzovired {
namespace {

// Sets the variables a test names and puts every one of them back afterwards.
class XdgPathsTest : public ::testing::Test {
  protected:
    static constexpr const char* kVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                 "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR"};

    void SetUp() override {
        for (const char* name : kVariables) {
            if (const char* value = std::getenv(name)) {
                saved_[name] = value;
            }
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : kVariables) {
            auto it = saved_.find(name);
            if (it == saved_.end()) {
                unsetenv(name);
            } else {
                setenv(name, it->second.c_str(), 1);
            }
        }
    }
    static void set(const char* name, const char* value) { setenv(name, value, 1); }

  private:
    std::map<std::string, std::string> saved_;
};

TEST_F(XdgPathsTest, AbsoluteVariablesNameTheFolders) {
    set("HOME", "/home/u");
    set("XDG_CONFIG_HOME", "/c");
    set("XDG_DATA_HOME", "/d");
    set("XDG_CACHE_HOME", "/k");
    set("XDG_STATE_HOME", "/s");
    EXPECT_EQ(xdg::configHome(), "/c");
    EXPECT_EQ(xdg::appConfigDir(), "/c/ai.brenvale.ruzovired");
    EXPECT_EQ(xdg::appDataDir(), "/d/ai.brenvale.ruzovired");
    EXPECT_EQ(xdg::appCacheDir(), "/k/ai.brenvale.ruzovired");
    EXPECT_EQ(xdg::logsDir(), "/s/ai.brenvale.ruzovired/Logs");
}

TEST_F(XdgPathsTest, MissingEmptyOrRelativeVariablesFallBackBelowHome) {
    set("HOME", "/home/u");
    set("XDG_CONFIG_HOME", "relative/config");
    set("XDG_DATA_HOME", "");
    set("XDG_STATE_HOME", "./state");
    EXPECT_EQ(xdg::configHome(), "/home/u/.config");
    EXPECT_EQ(xdg::dataHome(), "/home/u/.local/share");
    EXPECT_EQ(xdg::cacheHome(), "/home/u/.cache");
    EXPECT_EQ(xdg::stateHome(), "/home/u/.local/state");
    EXPECT_EQ(xdg::logsDir(), "/home/u/.local/state/ai.brenvale.ruzovired/Logs");
}

TEST_F(XdgPathsTest, NothingWhenNeitherTheVariableNorHomeIsUsable) {
    for (const char* home : {static_cast<const char*>(nullptr), "", "home/u"}) {
        if (home != nullptr) {
            set("HOME", home);
        }
        set("XDG_CONFIG_HOME", "relative");
        EXPECT_EQ(xdg::configHome(), std::nullopt);
        EXPECT_EQ(xdg::appConfigDir(), std::nullopt);
        EXPECT_EQ(xdg::logsDir(), std::nullopt);
    }
    set("XDG_STATE_HOME", "/s");
    EXPECT_EQ(xdg::logsDir(), "/s/ai.brenvale.ruzovired/Logs");
}

struct RuntimeFolderCase {
    const char* name;
    // Mode of the folder, or 0 to name a plain file instead.
    int mode;
    bool relative;
    bool usable;
};

class RuntimeDirTest : public XdgPathsTest, public ::testing::WithParamInterface<RuntimeFolderCase> {};

TEST_P(RuntimeDirTest, OnlyAnAbsolutePrivateFolderOfOursIsUsable) {
    testing::TempDir root;
    const auto folder = root / "runtime";
    if (GetParam().mode == 0) {
        std::FILE* file = std::fopen(folder.c_str(), "w");
        std::fclose(file);
    } else {
        std::filesystem::create_directory(folder);
        chmod(folder.c_str(), static_cast<mode_t>(GetParam().mode));
    }
    set("XDG_RUNTIME_DIR", GetParam().relative ? "runtime" : folder.c_str());

    EXPECT_EQ(xdg::runtimeDir().has_value(), GetParam().usable);
    if (GetParam().usable) {
        EXPECT_EQ(xdg::runtimeDir(), folder);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, RuntimeDirTest,
                         ::testing::Values(RuntimeFolderCase{"private", 0700, false, true},
                                           RuntimeFolderCase{"groupReadable", 0750, false, false},
                                           RuntimeFolderCase{"relative", 0700, true, false},
                                           RuntimeFolderCase{"plainFile", 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the fallback folder's place already holds when a launch looks for it.
enum class FallbackPlace { nothing, ourPrivateFolder, ourLooseFolder, linkToOurFolder, plainFile };

struct FallbackCase {
    const char* name;
    FallbackPlace place;
    bool usable;
};

class PrivateRuntimeFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(PrivateRuntimeFallbackTest, OnlyARealPrivateFolderOfOursServes) {
    testing::TempDir parent;
    const auto folder = parent / ("ai.brenvale.ruzovired-" + std::to_string(getuid()));
    const auto elsewhere = parent / "elsewhere";
    switch (GetParam().place) {
        case FallbackPlace::nothing:
            break;
        case FallbackPlace::ourPrivateFolder:
        case FallbackPlace::ourLooseFolder:
            std::filesystem::create_directory(folder);
            chmod(folder.c_str(), GetParam().place == FallbackPlace::ourPrivateFolder ? 0700 : 0755);
            break;
        case FallbackPlace::linkToOurFolder:
            std::filesystem::create_directory(elsewhere);
            chmod(elsewhere.c_str(), 0700);
            std::filesystem::create_directory_symlink(elsewhere, folder);
            break;
        case FallbackPlace::plainFile:
            std::fclose(std::fopen(folder.c_str(), "w"));
            break;
    }

    const auto fallback = xdg::privateRuntimeFallback(parent.path());

    EXPECT_EQ(fallback.has_value(), GetParam().usable);
    if (GetParam().usable) {
        EXPECT_EQ(fallback, folder);
        EXPECT_TRUE(xdg::isUsableRuntimeDir(folder));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, PrivateRuntimeFallbackTest,
    ::testing::Values(FallbackCase{"missingIsCreatedPrivate", FallbackPlace::nothing, true},
                      FallbackCase{"ourPrivateFolderIsReused", FallbackPlace::ourPrivateFolder, true},
                      FallbackCase{"ourLooseFolderIsRefused", FallbackPlace::ourLooseFolder, false},
                      FallbackCase{"aLinkIsRefused", FallbackPlace::linkToOurFolder, false},
                      FallbackCase{"aPlainFileIsRefused", FallbackPlace::plainFile, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XdgPathsTest, AnUnsetRuntimeFolderHasNoFallback) {
    set("HOME", "/home/someone");

    EXPECT_EQ(xdg::runtimeDir(), std::nullopt);
}

}  // namespace
}  // namespace ruzovired
