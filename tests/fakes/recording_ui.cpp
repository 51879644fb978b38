#include "tests/fakes/recording_ui.h"

namespace limesifter::testing {
namespace {
int standard_icon_object;
int small_icon_object;
}  // namespace

void RecordingUi::ShowMessageBox(const std::string& caption,
                                 const std::string& text) {
  captions.push_back(caption);
  texts.push_back(text);
}

void* RecordingUi::LoadCommandIcon(bool standard_size) {
  if (standard_size) {
    ++standard_icons;
    return StandardIcon();
  }
  ++small_icons;
  return SmallIcon();
}

void* RecordingUi::StandardIcon() { return &standard_icon_object; }
void* RecordingUi::SmallIcon() { return &small_icon_object; }

}  // namespace limesifter::testing
