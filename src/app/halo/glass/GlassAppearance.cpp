/*
 * Supplies the stored glass look and turns loosely typed tint values into a fraction. Readers
 * share one preferences slot, filled on first use or beforehand by `setStandardDefaults`, so a
 * replacement should be in place before anything reads or subscribes. `tint` does not touch that
 * slot: it picks a number by type, then rejects non-finite values, then limits the range.
 */
#include "halo/glass/GlassAppearance.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "settings/JsonUserDefaults.h"
#include "settings/RuzoviredSettings.h"
#include "settings/UserDefaults.h"
#include "support/QtEventLoopExecutor.h"

namespace ruzovired::GlassAppearance {
namespace {

// A function-local static is built on the first call, so it does not depend on the initialisation
// order of other files' globals.
std::shared_ptr<UserDefaults>& glassDefaultsSlot() {
    static std::shared_ptr<UserDefaults> slot;
    return slot;
}

// Unicode space separators and the tab: not line breaks.
bool isTintTrimmed(QChar character) {
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

std::optional<double> parsedTint(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTintTrimmed(text[begin])) {
        ++begin;
    }
    while (end > begin && isTintTrimmed(text[end - 1])) {
        --end;
    }
    const QByteArray bytes = text.mid(begin, end - begin).toUtf8();
    double value = 0;
    const auto* first = bytes.constData();
    const auto* last = first + bytes.size();
    const auto [stop, error] = std::from_chars(first, last, value);
    // Parsing must consume the whole text: "0.5" gives 0.5, but "0,5" stops at the comma and
    // "0.5x" at the letter, and both are refused. The parser skips no leading blanks, hence the
    // trimming above.
    if (bytes.isEmpty() || error != std::errc() || stop != last) {
        return std::nullopt;
    }
    return value;
}

double tintCandidate(const QVariant& value) {
    if (!value.isValid()) {
        return 0;
    }
    // Only the listed types count. A Boolean true becomes 1, and a text that does not parse
    // becomes 0.
    switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double:
            return value.toDouble();
        case QMetaType::QString:
            return parsedTint(value.toString()).value_or(0);
        default:
            return 0;
    }
}

}  // namespace

std::shared_ptr<UserDefaults> standardDefaults() {
    auto& slot = glassDefaultsSlot();
    // An empty slot is not remembered as a failure: if no standard file is available, the next
    // call tries again. Setting null therefore also leads back to the standard file.
    if (!slot) {
        const auto file = JsonUserDefaults::standardFile();
        slot = file ? std::shared_ptr<UserDefaults>(std::make_shared<JsonUserDefaults>(*file)) : nullptr;
    }
    return slot;
}

void setStandardDefaults(std::shared_ptr<UserDefaults> defaults) {
    glassDefaultsSlot() = std::move(defaults);
}

GlassRendering storedRendering() {
    const auto defaults = standardDefaults();
    // Without preferences the look comes from the settings' default `Glass` values.
    const auto glass = defaults ? RuzoviredSettings::loadGlass(*defaults) : RuzoviredSettings::Glass{};
    return GlassRendering(glass.matchesMac, glass.level);
}

GlassRenderingSubscription storedRenderingChanges(GlassRenderingSubscription::Receiver receiver) {
    return GlassRenderingSubscription(standardDefaults(), QtEventLoopExecutor::main(), std::move(receiver));
}

double tint(const QVariant& globalValue) {
    const double candidate = tintCandidate(globalValue);
    // Tested before the clamp, which would pass NaN through and turn infinity into 1. The text
    // "inf" parses and so ends as 0 here, while 1.7 becomes 1 and -0.2 becomes 0.
    if (!std::isfinite(candidate)) {
        return 0;
    }
    return std::clamp(candidate, 0.0, 1.0);
}

}  // namespace ruzovired::GlassAppearance
