#include "snapshot/Snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <utility>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QWidget>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "chrome/KitResources.h"
#include "halo/glass/HaloMaterial.h"
#include "halo/scenes/HaloCardScenes.h"
#include "halo/scenes/HaloFollowUpScenes.h"
#include "halo/scenes/HaloSignInScenes.h"
#include "halo/scenes/PremeetingCardScenes.h"
#include "library/LibraryPalette.h"
#include "library/fixture/LibraryFixture.h"
#include "library/fixture/MeetingsListFixture.h"
#include "menubar/HaloMenuScenes.h"
#include "menubar/MenuBarMomentScenes.h"
#include "settings/scenes/SettingsSplitScenes.h"
#include "snapshot/SnapshotError.h"
#include "support/ClockStyle.h"
#include "support/PosixWrites.h"

namespace ruzovired::Snapshot {
namespace {

// Fixed so that two runs of one build write the same bytes.
constexpr int kSnapshotPngCompression = 6;

// The bundled fonts and a fontconfig file that names only them, in a private temporary folder
// removed on every way out.
class SnapshotFontFolder {
  public:
    SnapshotFontFolder() {
        KitResources::initialize();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvik-snapshot-fonts-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
            for (const auto* name : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}) {
                QFile::copy(QStringLiteral(":/kit/fonts/") + QString::fromLatin1(name),
                            QString::fromStdString((folder_ / name).string()));
            }
            writeConfig();
        }
    }
    ~SnapshotFontFolder() {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    SnapshotFontFolder(const SnapshotFontFolder&) = delete;
    SnapshotFontFolder& operator=(const SnapshotFontFolder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path configFile() const { return folder_.empty() ? folder_ : folder_ / "fonts.conf"; }

  private:
    // Fontconfig resolves a relative folder against the working directory, not against the file:
    // the folders are written out absolute, so its cache never lands where the user stands.
    void writeConfig() const {
        QFile bundled(QStringLiteral(":/kit/fonts/fonts.conf"));
        if (!bundled.open(QIODevice::ReadOnly)) {
            return;
        }
        const QString folder = QString::fromStdString(folder_.string()).toHtmlEscaped();
        QString text = QString::fromUtf8(bundled.readAll());
        text.replace(QStringLiteral("<dir prefix=\"relative\">.</dir>"),
                     QStringLiteral("<dir>%1</dir>").arg(folder));
        text.replace(QStringLiteral("<cachedir prefix=\"relative\">cache</cachedir>"),
                     QStringLiteral("<cachedir>%1/cache</cachedir>").arg(folder));
        QFile config(QString::fromStdString(configFile().string()));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(text.toUtf8());
        }
    }

    std::filesystem::path folder_;
};

// What the renderer depends on besides the view: one platform, one font set, no scaling, UTC.
void pinSnapshotEnvironment(const SnapshotFontFolder& fonts) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!fonts.folder().empty()) {
        setenv("FONTCONFIG_FILE", fonts.configFile().c_str(), 1);
        // A private runtime folder when the session has none, so Qt has nothing to warn about.
        setenv("XDG_RUNTIME_DIR", fonts.folder().c_str(), 0);
    }
    unsetenv("FONTCONFIG_PATH");
    setenv("TZ", "UTC", 1);
    tzset();
    for (const auto* variable :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
          "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY",
          "QT_USE_PHYSICAL_DPI", "QT_DEVICE_PIXEL_RATIO", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"}) {
        unsetenv(variable);
    }
}

void configureSnapshotApplication() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ClockStyle::pin(ClockStyle::ofLocale("en_US"));
    KitFonts::registerBundled();
    QApplication::setFont(KitFonts::font(13));
    AppearanceService::instance().stopFollowingPortal();
    AppearanceService::instance().setSnapshotProcess(true);
}

// Forces a scheme on the application for its life, then puts the previous appearance back.
class ForcedSnapshotAppearance {
  public:
    explicit ForcedSnapshotAppearance(std::optional<ColorScheme> scheme)
        : previous_(AppearanceService::instance().applicationAppearance()) {
        if (scheme) {
            AppearanceService::instance().setApplicationAppearance(
                *scheme == ColorScheme::light ? RuzoviredAppearance::light : RuzoviredAppearance::dark);
        }
    }
    ~ForcedSnapshotAppearance() { AppearanceService::instance().setApplicationAppearance(previous_); }
    ForcedSnapshotAppearance(const ForcedSnapshotAppearance&) = delete;
    ForcedSnapshotAppearance& operator=(const ForcedSnapshotAppearance&) = delete;

  private:
    RuzoviredAppearance previous_;
};

std::optional<bool> snapshotReduceTransparency(const std::vector<std::string>& arguments) {
    const auto has = [&](const char* flag) {
        return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
    };
    if (has("--reduce-transparency")) {
        return true;
    }
    if (has("--no-reduce-transparency")) {
        return false;
    }
    return std::nullopt;
}

int snapshotHeight(QWidget& view, int width) {
    view.ensurePolished();
    if (auto* layout = view.layout()) {
        layout->activate();
    }
    return view.hasHeightForWidth() ? view.heightForWidth(width) : view.sizeHint().height();
}

// A plain write of the whole file; an existing one is replaced.
void writeSnapshotFile(const std::filesystem::path& file, const QByteArray& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw SnapshotError::fileNotWritten(file, errno);
    }
    const int error =
        writeAll(fd, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const int closed = ::close(fd);
    if (error != 0 || closed != 0) {
        throw SnapshotError::fileNotWritten(file, error != 0 ? error : errno);
    }
}

// Keeps the hidden window of a picture from painting its own backing store, at a ratio of 1, when
// its update request arrives: the picture is painted once, by the render at the picture's ratio. A
// glyph too large for the glyph cache at that ratio is filled from its outline, and the toolkit
// places that outline a fraction of a pixel apart once the same glyph has been rasterised for the
// cache, so the wasted paint made a view's first picture differ from every later one.
class SnapshotPaintHold final : public QObject {
  public:
    explicit SnapshotPaintHold(QWidget& view) : view_(view) { view_.installEventFilter(this); }
    ~SnapshotPaintHold() override { view_.removeEventFilter(this); }
    SnapshotPaintHold(const SnapshotPaintHold&) = delete;
    SnapshotPaintHold& operator=(const SnapshotPaintHold&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == &view_ && event->type() == QEvent::UpdateRequest;
    }

  private:
    QWidget& view_;
};

// A layout whose size hint changes asks its parent to lay out again by a posted event, which one
// pass over the queue leaves for the next: a few passes let a view settle as an event loop would.
void settleSnapshotLayouts() {
    constexpr int kSnapshotLayoutPasses = 4;
    for (int pass = 0; pass < kSnapshotLayoutPasses; ++pass) {
        QCoreApplication::sendPostedEvents();
    }
}

// A check that needs one image names its surface in ORVIK_SNAPSHOT_SURFACE and waits for that one
// alone: a whole sanitized run takes minutes on a busy machine. A name that matches nothing
// renders nothing.
std::vector<Surface> requestedSurfaces(std::vector<Surface> catalogue) {
    const char* only = std::getenv("ORVIK_SNAPSHOT_SURFACE");
    if (only != nullptr && *only != '\0') {
        std::erase_if(catalogue, [only](const Surface& surface) { return surface.name != only; });
    }
    return catalogue;
}

[[noreturn]] void failSnapshot(const char* reason) {
    std::fprintf(stderr, "snapshot failed: %s\n", reason);
    std::fflush(stderr);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace

std::optional<ColorScheme> haloAppearance(const std::vector<std::string>& arguments) {
    const auto flag = std::find(arguments.begin(), arguments.end(), "--halo-appearance");
    if (flag == arguments.end()) {
        return std::nullopt;
    }
    const std::string value = std::next(flag) != arguments.end() ? *std::next(flag) : std::string();
    if (value == "light") {
        return ColorScheme::light;
    }
    if (value == "dark") {
        return ColorScheme::dark;
    }
    throw SnapshotError::badAppearance(value);
}

std::optional<QByteArray> pngData(const Surface& surface, const ViewInspection& inspect) {
    std::unique_ptr<QWidget> view = surface.view ? surface.view() : nullptr;
    const int width = static_cast<int>(surface.pngWidth);
    if (!view || width <= 0) {
        return std::nullopt;
    }
    view->setAttribute(Qt::WA_DontShowOnScreen);
    AppearanceService::setSnapshotRendering(view.get(), true);
    const int height = snapshotHeight(*view, width);
    if (height <= 0) {
        return std::nullopt;
    }
    view->resize(width, height);
    const SnapshotPaintHold hold(*view);
    view->show();
    settleSnapshotLayouts();

    QImage image(QSize(width, height) * kDevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.setDevicePixelRatio(kDevicePixelRatio);
    image.fill(LibraryPalette::bgBase().resolved(view.get()));
    {
        QPainter painter(&image);
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    if (inspect) {
        inspect(*view);
    }
    view->hide();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(kSnapshotPngCompression);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)) || bytes.isEmpty()) {
        return std::nullopt;
    }
    return bytes;
}

void write(const std::filesystem::path& folder, std::optional<ColorScheme> appearance,
           const std::vector<Surface>& surfaces) {
    const auto absoluteFolder = std::filesystem::absolute(folder).lexically_normal();
    std::error_code created;
    std::filesystem::create_directories(absoluteFolder, created);
    if (created) {
        throw SnapshotError::folderNotMade(absoluteFolder, created.value());
    }
    ForcedSnapshotAppearance forced(appearance);
    for (const auto& surface : surfaces) {
        const auto bytes = pngData(surface);
        if (!bytes) {
            throw SnapshotError::noPngData(surface.name);
        }
        const auto file = absoluteFolder / (surface.name + ".png");
        writeSnapshotFile(file, *bytes);
        std::printf("wrote %s\n", file.c_str());
        std::fflush(stdout);
    }
}

std::vector<Surface> surfaces() {
    std::vector<Surface> catalogue;
    const auto append = [&catalogue](std::vector<Surface> group) {
        std::move(group.begin(), group.end(), std::back_inserter(catalogue));
    };
    append(LibraryFixture::surfaces());
    append(MeetingsListFixture::surfaces());
    append(HaloCardScenes::nudgeSurfaces());
    append(PremeetingCardScenes::surfaces());
    append(HaloCardScenes::meetingSurfaces());
    append(HaloFollowUpScenes::classifySurfaces());
    append(HaloFollowUpScenes::stuckSurfaces());
    append(HaloCardScenes::permissionSurfaces());
    append(HaloFollowUpScenes::checklistSurfaces());
    append(SettingsSplitScenes::surfaces());
    append(HaloMenuScenes::surfaces());
    catalogue.push_back(HaloMenuScenes::wideSurface());
    append(HaloSignInScenes::signInSurfaces());
    append(HaloSignInScenes::onboardingSurfaces());
    append(MenuBarMomentScenes::premeetingSurfaces());
    append(MenuBarMomentScenes::autoStopSurfaces());
    return catalogue;
}

bool runIfRequested(int argc, char** argv, const Catalogue& catalogue) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto flag = std::find(arguments.begin(), arguments.end(), "--snapshot");
    if (flag == arguments.end()) {
        return false;
    }
    const std::filesystem::path folder = std::next(flag) != arguments.end() ? *std::next(flag) : ".";
    HaloMaterial::setReduceTransparencyOverride(snapshotReduceTransparency(arguments));
    try {
        const auto appearance = haloAppearance(arguments);
        SnapshotFontFolder fonts;
        pinSnapshotEnvironment(fonts);
        // Qt gets the program's name alone: the snapshot arguments are ours.
        std::string program = arguments.empty() ? std::string("OrvikRuzovired") : arguments.front();
        int qtArgc = 1;
        char* qtArgv[] = {program.data(), nullptr};
        QApplication application(qtArgc, qtArgv);
        configureSnapshotApplication();
        write(folder, appearance, requestedSurfaces(catalogue ? catalogue() : surfaces()));
    } catch (const std::exception& error) {
        // A fault of a view or of the toolkit ends the run as a refused file does.
        failSnapshot(error.what());
    } catch (...) {
        failSnapshot("an unknown error");
    }
    return true;
}

}  // namespace ruzovired::Snapshot
