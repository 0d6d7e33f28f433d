#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QObject>

#include "library/LibraryRow.h"
#include "meetings/hidden/MeetingHideReceipt.h"

namespace ruzovired {

class MeetingHiding;

// Meetings hidden from the workspace's lists: which external ids are hidden, the last hide (for
// its banner) and one error line. The server is asked on a worker; the answers come back to the
// main thread, where every member is used. `changed` follows every change of the published state.
class MeetingHideModel : public QObject {
    Q_OBJECT

  public:
    using ClientSource = std::function<std::shared_ptr<const MeetingHiding>()>;
    using SelfUserId = std::function<std::optional<std::string>()>;

    MeetingHideModel(ClientSource client, SelfUserId selfUserId, QObject* parent = nullptr);
    ~MeetingHideModel() override;

    // The rows in their order without those of hidden meetings.
    std::vector<LibraryRow> visible(const std::vector<LibraryRow>& rows) const;
    // Hides the meeting on the server, then marks it hidden, or sets the error line.
    void hide(const std::string& externalId);

    const std::set<std::string>& hiddenExternalIds() const { return hidden_; }
    const std::optional<MeetingHideReceipt>& notice() const { return notice_; }
    const std::optional<std::string>& errorLine() const { return errorLine_; }
    std::optional<std::string> selfUserId() const { return selfUserId_ ? selfUserId_() : std::nullopt; }

  signals:
    void changed();

  private:
    ClientSource client_;
    SelfUserId selfUserId_;
    std::set<std::string> hidden_;
    std::optional<MeetingHideReceipt> notice_;
    std::optional<std::string> errorLine_;
    std::stop_source stop_;
};

}  // namespace ruzovired
