// Records every message box instead of showing it.
#pragma once

#include <string>
#include <vector>

#include "plugin/user_interface.h"

namespace limesifter::testing {

class RecordingUi final : public UserInterface {
 public:
  std::vector<std::string> captions;
  std::vector<std::string> texts;
  int small_icons = 0;
  int standard_icons = 0;

  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override;
  void* LoadCommandIcon(bool standard_size) override;

  // Stand-ins for the two icon handles.
  static void* StandardIcon();
  static void* SmallIcon();
};

}  // namespace limesifter::testing
