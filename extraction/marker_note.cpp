#include "extraction/marker_note.h"

#include <cstdint>

namespace limesifter {

bool IsMarkerNote(DocumentLibrary& documents, const DwAnnotationInfo& info) {
  if (info.type != ANNOTATION_TYPE_STICKY_NOTE) return false;
  std::uint32_t color = 0;  // fresh for every note: 0 is not lime
  DwResult read = documents.DwGetAnnotationAttribute(
      info.handle, FILL_COLOR_ATTRIBUTE, &color, sizeof color, nullptr);
  return !DwFailed(read) && color == LIME_FILL_COLOR;
}

}  // namespace limesifter
