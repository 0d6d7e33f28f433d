#pragma once

#include <functional>
#include <optional>

#include <QtCore/QMetaObject>

#include "halo/glass/GlassRendering.h"
#include "halo/glass/GlassRenderingSubscription.h"

namespace ruzovired {

// The two inputs every glass view follows while it exists: the effective reduce-transparency value
// and the stored glass look, read when made and kept current (each change calls `changed`). In a
// snapshot process neither is read nor watched: the look stays systemDefault and reduce follows the
// override alone. Main thread only.
class GlassInputs {
  public:
    explicit GlassInputs(std::function<void()> changed);
    ~GlassInputs();
    GlassInputs(const GlassInputs&) = delete;
    GlassInputs& operator=(const GlassInputs&) = delete;

    bool systemReduce() const { return systemReduce_; }
    const GlassRendering& storedGlass() const { return storedGlass_; }
    // How many times a changed input asked for a redraw.
    int changeCount() const { return changeCount_; }

  private:
    void apply(std::optional<bool> reduce, std::optional<GlassRendering> glass);

    std::function<void()> changed_;
    bool systemReduce_;
    GlassRendering storedGlass_;
    std::optional<GlassRenderingSubscription> subscription_;
    QMetaObject::Connection reduceConnection_;
    int changeCount_ = 0;
};

}  // namespace ruzovired
