/*
 * Keeps caption and text at the same index, one pair for each call.
 */
#include "tests/fakes/recording_ui.h"

namespace limesifter::testing {

void RecordingUi::ShowMessageBox(const std::string& caption,
                                 const std::string& text) {
  captions.push_back(caption);
  texts.push_back(text);
}

}  // namespace limesifter::testing
