/*
 * A change announcement becomes a job on the executor; that job reads the stored look, compares it
 * with the last one and calls the receiver. The jobs know the shared state only weakly, so one
 * still queued when the subscription goes ends without a delivery.
 */
#include "halo/glass/GlassRenderingSubscription.h"

#include <utility>

#include "settings/RuzoviredSettings.h"
#include "support/Executor.h"

namespace ruzovired {

struct GlassRenderingSubscription::State {
    std::shared_ptr<UserDefaults> defaults;
    Receiver receiver;
    std::optional<GlassRendering> last;

    void deliver() {
        const auto glass = defaults ? RuzoviredSettings::loadGlass(*defaults) : RuzoviredSettings::Glass{};
        const GlassRendering rendering(glass.matchesMac, glass.level);
        if (last == rendering) {
            return;
        }
        // Stored before the call, so a delivery set off by the receiver already compares against
        // this look.
        last = rendering;
        receiver(rendering);
    }
};

GlassRenderingSubscription::GlassRenderingSubscription(std::shared_ptr<UserDefaults> defaults,
                                                       Executor& executor, Receiver receiver)
    : state_(std::make_shared<State>(State{std::move(defaults), std::move(receiver), std::nullopt})) {
    std::weak_ptr<State> weak = state_;
    // The executor is captured by reference, so it must outlive the observation.
    observation_ = UserDefaults::observeChanges([weak, &executor] {
        executor.post([weak] {
            if (auto state = weak.lock()) {
                state->deliver();
            }
        });
    });
}

GlassRenderingSubscription::~GlassRenderingSubscription() = default;
GlassRenderingSubscription::GlassRenderingSubscription(GlassRenderingSubscription&&) noexcept = default;
GlassRenderingSubscription& GlassRenderingSubscription::operator=(GlassRenderingSubscription&&) noexcept =
    default;

}  // namespace ruzovired
