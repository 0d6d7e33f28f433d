#include "library/model/MeetingHideModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include "meetings/hidden/MeetingHiding.h"

namespace ruzovired {

MeetingHideModel::MeetingHideModel(ClientSource client, SelfUserId selfUserId, QObject* parent)
    : QObject(parent), client_(std::move(client)), selfUserId_(std::move(selfUserId)) {}

MeetingHideModel::~MeetingHideModel() {
    stop_.request_stop();
}

std::vector<LibraryRow> MeetingHideModel::visible(const std::vector<LibraryRow>& rows) const {
    std::vector<LibraryRow> kept;
    for (const auto& row : rows) {
        if (!row.meetingExternalId || !hidden_.contains(*row.meetingExternalId)) {
            kept.push_back(row);
        }
    }
    return kept;
}

void MeetingHideModel::hide(const std::string& externalId) {
    auto client = client_ ? client_() : nullptr;
    if (!client) {
        return;
    }
    QPointer<MeetingHideModel> self(this);
    QThreadPool::globalInstance()->start([self, client, externalId, stop = stop_.get_token()] {
        std::optional<MeetingHideReceipt> receipt;
        std::optional<std::string> failure;
        try {
            receipt = client->hide(externalId, stop);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, externalId, receipt, failure] {
                if (!self) {
                    return;
                }
                if (receipt) {
                    self->hidden_.insert(externalId);
                    self->notice_ = receipt;
                } else {
                    self->errorLine_ = failure;
                }
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace ruzovired
