/*
 * Checks the cache that turns tray images into icons. An icon is looked up by its image and an
 * optional symbolic name, and the icons' cache keys show whether a lookup returned the stored icon
 * or made a new one. The tests cover hits, misses, null images and what happens when the cache is
 * full.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QtGui/QIcon>
#include <QtGui/QImage>

#include "menubar/TrayIconCache.h"

namespace ruzovired::testing {
namespace {

// Two calls with one colour still give separate images, since each allocates its own pixels.
QImage trayImage(QColor colour) {
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(TrayIconCache, TheSameImageAndNameGiveTheIconMadeTheFirstTime) {
    TrayIconCache cache;
    const QImage frame = trayImage(Qt::green);
    const QImage shared = frame;  // a copy shares the data, as the breathing frames handed out do
    struct Case {
        const char* name;
        std::optional<QString> symbolic;
    };
    const std::vector<Case> cases = {{"a coloured icon", std::nullopt},
                                     {"a symbolic icon", QStringLiteral("orvik-symbolic")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QIcon first = cache.icon(frame, c.symbolic);
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(cache.icon(frame, c.symbolic).cacheKey(), first.cacheKey());
        EXPECT_EQ(cache.icon(shared, c.symbolic).cacheKey(), first.cacheKey());
    }
    // Six lookups in the loop leave two entries: the same image once without a name and once with
    // it.
    EXPECT_EQ(cache.size(), 2U) << "one icon per image and name";
}

TEST(TrayIconCache, AnotherImageOrNameGivesAnotherIcon) {
    TrayIconCache cache;
    const QImage frame = trayImage(Qt::green);
    const QIcon plain = cache.icon(frame, std::nullopt);
    const QIcon named = cache.icon(frame, QStringLiteral("orvik-symbolic"));
    EXPECT_NE(named.cacheKey(), plain.cacheKey());
    EXPECT_EQ(named.name(), QStringLiteral("orvik-symbolic")) << "the name goes out with the image";
    EXPECT_TRUE(plain.name().isEmpty());
    QImage changed = frame;
    changed.fill(Qt::red);  // detaches: a new image, though made from the same one
    const QIcon other = cache.icon(changed, std::nullopt);
    EXPECT_NE(other.cacheKey(), plain.cacheKey());
    // The middle pixel is read back from both icons, so the later image must not have changed the
    // icon made earlier.
    EXPECT_EQ(other.pixmap(36, 36).toImage().pixelColor(18, 18), QColor(Qt::red));
    EXPECT_EQ(plain.pixmap(36, 36).toImage().pixelColor(18, 18), QColor(Qt::green));
}

TEST(TrayIconCache, ANullImageGivesANullIconAndKeepsNothing) {
    TrayIconCache cache;
    EXPECT_TRUE(cache.icon(QImage(), std::nullopt).isNull());
    // The null image decides alone: even a usable name neither makes an icon nor takes a place in
    // the cache.
    EXPECT_TRUE(cache.icon(QImage(), QStringLiteral("orvik-symbolic")).isNull());
    EXPECT_EQ(cache.size(), 0U);
}

TEST(TrayIconCache, AFullCacheStartsOver) {
    TrayIconCache cache;
    std::vector<QImage> images;
    // The bound is inclusive, which makes one image more than the cache holds. Adding the index to
    // opaque black gives each its own colour.
    for (std::size_t i = 0; i <= TrayIconCache::kCapacity; ++i)
        images.push_back(trayImage(QColor::fromRgb(static_cast<QRgb>(0xff000000U + i))));
    for (std::size_t i = 0; i < TrayIconCache::kCapacity; ++i)
        cache.icon(images[i], std::nullopt);
    // Filling the cache exactly to its capacity must not drop anything yet.
    EXPECT_EQ(cache.size(), TrayIconCache::kCapacity);
    // The extra image finds the cache full, so everything is cleared before its icon is stored and
    // only that one is left.
    cache.icon(images.back(), std::nullopt);
    EXPECT_EQ(cache.size(), 1U) << "the icons of other states are not kept for ever";
}

}  // namespace
}  // namespace ruzovired::testing
