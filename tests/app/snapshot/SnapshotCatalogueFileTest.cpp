/*
 * Holds the committed list of surfaces to what Snapshot::surfaces() builds, by turning both into
 * rows of name and width text and comparing the two vectors whole, so that a missing, extra,
 * renamed or reordered surface fails the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

using CatalogueRow = std::pair<std::string, std::string>;

// The rows of the committed list: a name and a width in points, tab-separated; "#" starts a comment.
std::vector<CatalogueRow> committedCatalogueRows() {
    std::ifstream in(ORVIK_SNAPSHOT_CATALOGUE);
    std::vector<CatalogueRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto tab = line.find('\t');
        // A line without a tab becomes its whole text with an empty width, which equals no built
        // row, so it shows up as a difference instead of being skipped.
        rows.emplace_back(line.substr(0, tab),
                          tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
    return rows;
}

TEST(SnapshotCatalogueFile, ListsEverySurfaceByNameAndWidthInTheOrderTheyAreWritten) {
    std::vector<CatalogueRow> built;
    for (const auto& surface : Snapshot::surfaces()) {
        const auto points = static_cast<long long>(surface.pngWidth);
        EXPECT_EQ(static_cast<double>(points), surface.pngWidth) << surface.name << ": not a whole width";
        built.emplace_back(surface.name, std::to_string(points));
    }
    const auto committed = committedCatalogueRows();
    ASSERT_FALSE(committed.empty()) << "no rows read from " << ORVIK_SNAPSHOT_CATALOGUE;
    EXPECT_EQ(built, committed);
}

}  // namespace
}  // namespace ruzovired
