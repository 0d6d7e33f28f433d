/*
 * Exercises the Info.plist reader from text to typed dictionary, then its file loading and its
 * search for the file. Parsing is tested on small documents built in memory, both accepted and
 * refused, including the nesting limit. Loading adds the file's path to the errors that parsing
 * reports without one. The search tests build a folder tree step by step, so that each step
 * changes which file should be found.
 */
#include "configuration/InfoPlist.h"

#include <gtest/gtest.h>

#include <string>

#include "common/TempDir.h"
#include "common/TextFiles.h"

namespace ruzovired {
namespace {

using testing::writeText;

// Wraps a body in the XML declaration and the plist root, so each case spells out just the part
// under test. The body goes in unescaped, which lets cases pass broken or unexpected elements.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

TEST(InfoPlistParse, KeepsEveryKindAsWritten) {
    // Line breaks and indentation between elements must not become values, while the spaces inside
    // a string element are kept. Integers are read with surrounding blanks and a plus sign
    // allowed: " +7 " gives 7.
    const auto parsed = InfoPlist::parse(plist(R"(
        <dict>
            <key>text</key><string>a &amp; b</string>
            <key>cdata</key><string><![CDATA[<x>]]></string>
            <key>spaces</key><string>   </string>
            <key>empty</key><string/>
            <key>count</key><integer>-42</integer>
            <key>plus</key><integer> +7 </integer>
            <key>ratio</key><real>0.25</real>
            <key>yes</key><true/>
            <key>no</key><false/>
            <key>list</key><array><string>x</string><integer>1</integer><array/></array>
            <key>nested</key><dict><key>inner</key><false/></dict>
            <key>emptyDict</key><dict>
            </dict>
        </dict>)"));

    // Each value must match in kind as well as content, so the integer -42 and the text "-42"
    // would not be equal.
    const PlistDictionary expected{
        {"text", "a & b"},
        {"cdata", "<x>"},
        {"spaces", "   "},
        {"empty", ""},
        {"count", std::int64_t{-42}},
        {"plus", std::int64_t{7}},
        {"ratio", 0.25},
        {"yes", true},
        {"no", false},
        {"list", PlistArray{"x", 1, PlistArray{}}},
        {"nested", PlistDictionary{{"inner", false}}},
        {"emptyDict", PlistDictionary{}},
    };
    EXPECT_EQ(parsed, expected);
    // A number is never text, and text is never a number.
    EXPECT_EQ(plistEntry<std::string>(parsed, "count"), nullptr);
    // A lookup with the wrong type gives a null pointer, the same result as for a missing key, so
    // callers cannot tell the two apart by it.
    EXPECT_EQ(plistEntry<std::int64_t>(parsed, "text"), nullptr);
    EXPECT_EQ(plistEntry<std::string>(parsed, "missing"), nullptr);
    ASSERT_NE(plistEntry<std::int64_t>(parsed, "count"), nullptr);
    EXPECT_EQ(*plistEntry<std::int64_t>(parsed, "count"), -42);
}

TEST(InfoPlistParse, RefusesWhatIsNotADictionaryPlist) {
    // Each document breaks one rule. 9223372036854775808 is one more than the largest signed
    // 64-bit integer, so it must be refused rather than wrapped or clamped. A repeated key is an
    // error too, not a case of the last value winning.
    const std::pair<const char*, std::string> cases[] = {
        {"not XML", "<plist><dict>"},
        {"another root", "<?xml version=\"1.0\"?><config><dict/></config>"},
        {"array at the top", plist("<array/>")},
        {"two values at the top", plist("<dict/><dict/>")},
        {"nothing at the top", plist("")},
        {"value where a key belongs", plist("<dict><string>a</string></dict>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"repeated key", plist("<dict><key>a</key><true/><key>a</key><false/></dict>")},
        {"date", plist("<dict><key>a</key><date>2025-01-01T00:00:00Z</date></dict>")},
        {"data", plist("<dict><key>a</key><data>AAAA</data></dict>")},
        {"integer with letters", plist("<dict><key>a</key><integer>12a</integer></dict>")},
        {"empty integer", plist("<dict><key>a</key><integer/></dict>")},
        {"integer beyond 64 bits", plist("<dict><key>a</key><integer>9223372036854775808</integer></dict>")},
        {"real that is text", plist("<dict><key>a</key><real>one</real></dict>")},
        {"element inside a string", plist("<dict><key>a</key><string>x<b/>y</string></dict>")},
    };
    for (const auto& [name, xml] : cases) {
        SCOPED_TRACE(name);
        try {
            InfoPlist::parse(xml);
            ADD_FAILURE() << "parsed";
        } catch (const InfoPlistError& error) {
            // The parser sees text and knows no file, so the error has no path and its message
            // holds the reason alone.
            EXPECT_FALSE(error.path().has_value());
            EXPECT_FALSE(error.reason().empty());
            EXPECT_EQ(std::string(error.what()), "Info.plist could not be read: " + error.reason());
        }
    }
}

// A dictionary holding `arrays` arrays one inside the other.
std::string nestedArrays(std::size_t arrays) {
    // The dictionary itself counts as one level, so the depth is the number of arrays plus one.
    std::string body = "<dict><key>k</key>";
    for (std::size_t i = 0; i < arrays; ++i) {
        body += "<array>";
    }
    for (std::size_t i = 0; i < arrays; ++i) {
        body += "</array>";
    }
    return plist(body + "</dict>");
}

TEST(InfoPlistParse, ReadsSixtyFourLevelsAndRefusesDeeperNestingWithoutExhaustingTheStack) {
    // 63 arrays and the dictionary make exactly 64 levels, the deepest document accepted.
    EXPECT_NO_THROW(InfoPlist::parse(nestedArrays(63)));
    // 64 arrays make 65 levels, the first depth refused. With 50000 the same error must come back,
    // so the reader has to stop at the limit instead of recursing through the whole document.
    for (const std::size_t arrays : {std::size_t{64}, std::size_t{50000}}) {
        SCOPED_TRACE(arrays);
        try {
            InfoPlist::parse(nestedArrays(arrays));
            ADD_FAILURE() << "parsed";
        } catch (const InfoPlistError& error) {
            EXPECT_EQ(error.reason(), "nested deeper than 64 levels");
        }
    }
}

TEST(InfoPlistLoad, ReadsTheFileAndNamesItWhenItCannot) {
    testing::TempDir dir;
    writeText(dir / "Info.plist", plist("<dict><key>CFBundleIdentifier</key><string>x</string></dict>"));
    EXPECT_EQ(InfoPlist::load(dir / "Info.plist"), (PlistDictionary{{"CFBundleIdentifier", "x"}}));

    writeText(dir / "broken.plist", plist("<dict><key>a</key></dict>"));
    // Three different failures: no such file, a folder instead of a file, and a file that opens
    // but does not parse. All must carry the path.
    for (const auto& path : {dir / "missing.plist", dir.path(), dir / "broken.plist"}) {
        SCOPED_TRACE(path.string());
        try {
            InfoPlist::load(path);
            ADD_FAILURE() << "loaded";
        } catch (const InfoPlistError& error) {
            EXPECT_EQ(error.path(), path);
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
        }
    }
}

TEST(InfoPlistLocate, PrefersTheFileBesideTheExecutableThenTheShareFolder) {
    testing::TempDir dir;
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    EXPECT_EQ(InfoPlist::locate(bin), std::nullopt);

    // A folder of that name is not the file.
    std::filesystem::create_directories(bin / "Info.plist");
    // The search must test for a file, since a mere existence check would return this folder.
    EXPECT_EQ(InfoPlist::locate(bin), std::nullopt);
    std::filesystem::remove(bin / "Info.plist");

    // The share folder lies beside bin, not inside it, so the search has to step up from the
    // executable's folder.
    const auto shared = dir / "share" / "orvik-ruzovired" / "Info.plist";
    writeText(shared, plist("<dict/>"));
    ASSERT_TRUE(InfoPlist::locate(bin).has_value());
    // Compares the files rather than the path texts, because the search may reach the same file by
    // another spelling, such as one through "..".
    EXPECT_TRUE(std::filesystem::equivalent(*InfoPlist::locate(bin), shared));

    // Both files exist now, so this shows the order of preference and not just that the file can
    // be found.
    writeText(bin / "Info.plist", plist("<dict/>"));
    EXPECT_EQ(InfoPlist::locate(bin), bin / "Info.plist");
}

}  // namespace
}  // namespace ruzovired
