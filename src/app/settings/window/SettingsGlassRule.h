#pragma once

#include "halo/glass/GlassRendering.h"
#include "settings/RuzoviredSettings.h"

namespace ruzovired {

// The Settings window's glass look from the stored preferences; the window, its sidebar and its
// detail all draw with it. Pure; any thread.
struct SettingsGlassRule {
    static GlassRendering glass(const RuzoviredSettings& settings) {
        return GlassRendering(settings.glassMatchesMac, settings.glassLevel.value());
    }
};

}  // namespace ruzovired
