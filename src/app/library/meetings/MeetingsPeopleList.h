#pragma once

#include <string>
#include <vector>

#include <QtWidgets/QWidget>

namespace ruzovired {

// Everyone else who attended, under a "N others + you" header: a face and the name per line, every
// name, each cut on one line. At least 210 points wide. Names are plain text. Main thread only.
class MeetingsPeopleList final : public QWidget {
  public:
    static constexpr int kMinimumWidth = 210;

    explicit MeetingsPeopleList(const std::vector<std::string>& names, QWidget* parent = nullptr);
};

}  // namespace ruzovired
