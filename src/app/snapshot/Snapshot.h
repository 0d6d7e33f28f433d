#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QByteArray>

#include "appearance/ColorScheme.h"

class QWidget;

namespace ruzovired {

// The snapshot mode: launched with "--snapshot", the application renders named views from fixed
// sample data to PNG files under Qt's offscreen platform and ends. Runs on the main thread, before
// any application object of the normal start exists; every failure ends the process with status 1.
namespace Snapshot {

// One rendered view: a factory of it (built, rendered and destroyed one at a time), its width in
// points (the height is what the view needs at that width), and lines describing it in words.
struct Surface {
    std::string name;
    std::function<std::unique_ptr<QWidget>()> view;
    double pngWidth = 0;
    std::vector<std::string> modelLines;
    std::vector<std::string> controlTitles;
};

using Catalogue = std::function<std::vector<Surface>()>;

inline constexpr double kDevicePixelRatio = 2;

// False at once without "--snapshot" (nothing else happens). Otherwise pins the rendering
// environment, renders the catalogue into the folder after "--snapshot" (the current folder when it
// is the last argument), and returns true; a failure prints "snapshot failed: " and its reason to
// standard error and ends the process with status 1. ORVIK_SNAPSHOT_SURFACE, when set, keeps only
// the surface of that name.
bool runIfRequested(int argc, char** argv, const Catalogue& catalogue = Catalogue());

// The scheme "--halo-appearance" asks for; nothing without it; throws SnapshotError on another value.
std::optional<ColorScheme> haloAppearance(const std::vector<std::string>& arguments);

// Renders each surface in order into "<name>.png" in the folder (created first) and prints "wrote "
// and the file's absolute path for each; the scheme, when given, is forced for the whole run and
// released on every way out. Throws SnapshotError at the first failure; earlier files stay.
void write(const std::filesystem::path& folder, std::optional<ColorScheme> appearance,
           const std::vector<Surface>& surfaces);

// Looks at a surface's view once it is laid out at its size and painted, before it is destroyed.
using ViewInspection = std::function<void(QWidget& view)>;

// The PNG bytes of one surface rendered at twice its size; nothing when no image could be made.
// `inspect`, when set, is shown the view after the picture is painted.
std::optional<QByteArray> pngData(const Surface& surface, const ViewInspection& inspect = {});

// The built-in catalogue, in the order the files are written.
std::vector<Surface> surfaces();

}  // namespace Snapshot

}  // namespace ruzovired
