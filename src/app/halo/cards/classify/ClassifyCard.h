#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QObject>

#include "consent/AdhocMeetingType.h"
#include "meetings/clients/RuzoviredDeal.h"
#include "support/Uuid.h"

namespace ruzovired {

// The pending classification of an unplanned recording while its card is on the Halo: the name, type
// and deal the user gives it, the deal list loaded for it and whether the discard question shows.
// Compared by identity (the deal loader applies its result only to the card still pending). Every
// assignment to one of the seven editable fields emits `changed` once the value is stored, whether
// or not it differs; listeners re-read the fields. Main thread only; texts are UTF-8.
class ClassifyCard final : public QObject {
    Q_OBJECT

  public:
    using Instant = std::chrono::system_clock::time_point;

    // Every field, in order; the first four never change after creation.
    struct Fields {
        std::string externalId{};
        std::optional<Uuid> itemId{};
        std::optional<Instant> recordedAt{};
        std::optional<Instant> stoppedAt{};
        std::string name{};
        AdhocMeetingType selectedType = AdhocMeetingType::adhoc;
        std::vector<RuzoviredDeal> deals{};
        std::optional<RuzoviredDeal> selectedDeal{};
        std::string dealFilter{};
        bool dealsUnavailable = false;
        bool discardConfirmShown = false;
    };

    static constexpr std::string_view nameLabel = "Name";
    static constexpr std::string_view dealFilterLabel = "Find a deal";
    // The longest name that can be saved, in UTF-16 code units once trimmed.
    static constexpr int kNameLimit = 512;

    explicit ClassifyCard(Fields fields, QObject* parent = nullptr);

    const std::string& externalId() const { return fields_.externalId; }
    const std::optional<Uuid>& itemId() const { return fields_.itemId; }
    const std::optional<Instant>& recordedAt() const { return fields_.recordedAt; }
    const std::optional<Instant>& stoppedAt() const { return fields_.stoppedAt; }

    const std::string& name() const { return fields_.name; }
    AdhocMeetingType selectedType() const { return fields_.selectedType; }
    const std::vector<RuzoviredDeal>& deals() const { return fields_.deals; }
    const std::optional<RuzoviredDeal>& selectedDeal() const { return fields_.selectedDeal; }
    const std::string& dealFilter() const { return fields_.dealFilter; }
    bool dealsUnavailable() const { return fields_.dealsUnavailable; }
    bool discardConfirmShown() const { return fields_.discardConfirmShown; }

    void setName(std::string value);
    void setSelectedType(AdhocMeetingType value);
    void setDeals(std::vector<RuzoviredDeal> value);
    void setSelectedDeal(std::optional<RuzoviredDeal> value);
    void setDealFilter(std::string value);
    void setDealsUnavailable(bool value);
    void setDiscardConfirmShown(bool value);

    // Derived afresh on every read.
    // An empty name (untrimmed), the ad-hoc type and no discard question.
    bool isUntouched() const;
    // The deals whose name, or else account, contains the filter ignoring letter case (not accents);
    // all of them for an empty filter.
    std::vector<RuzoviredDeal> filteredDeals() const;
    // Not while the discard question shows, nor with a trimmed name over the limit; a deal needs a
    // picked deal.
    bool canSave() const;
    // The seven "label: value" lines that describe the card in words.
    std::vector<std::string> structuralLines() const;

  signals:
    void changed();

  private:
    template <typename T>
    void assign(T& field, T value);

    Fields fields_;
};

}  // namespace ruzovired
