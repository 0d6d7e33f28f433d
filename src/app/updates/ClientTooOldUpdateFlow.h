#pragma once

#include <QtCore/QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "updates/UpdateProbeOutcome.h"
#include "updates/UpdateProbing.h"

namespace ruzovired {

// What happens behind the client-too-old window's "Update" button: ask the updater whether a newer
// build exists; if one does, its window takes over; if not (or no check is possible), open the
// download page and say so. Without an updater every press opens the page at once. The page is the
// refusal's address, which decoding already limited to https with a host, or the fallback page.
// Main thread only; `stateChanged` follows every change of state.
class ClientTooOldUpdateFlow final : public QObject {
    Q_OBJECT

  public:
    enum class State { idle, probing, openedDownloadPage };
    using OpenURL = std::function<void(const std::string& url)>;

    ClientTooOldUpdateFlow(std::shared_ptr<UpdateProbing> prober, OpenURL openURL,
                           std::function<void()> willInstall, QObject* parent = nullptr);

    State state() const { return state_; }
    bool probeInFlight() const { return inFlight_.has_value(); }

    void press(const std::optional<std::string>& downloadURL);

  signals:
    void stateChanged();

  private:
    void resolve(UpdateProbeOutcome outcome, std::uint64_t token, const std::string& page);
    void setState(State state);

    std::shared_ptr<UpdateProbing> prober_;
    OpenURL openURL_;
    std::function<void()> willInstall_;
    State state_ = State::idle;
    std::optional<std::uint64_t> inFlight_;
    std::uint64_t lastToken_ = 0;
};

}  // namespace ruzovired
