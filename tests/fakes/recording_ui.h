// Records every message box instead of showing it.
#pragma once

#include <string>
#include <vector>

#include "core/ports/message_box.h"

namespace limesifter::testing {

class RecordingUi final : public MessageBoxes {
 public:
  std::vector<std::string> captions;
  std::vector<std::string> texts;

  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override;
};

}  // namespace limesifter::testing
