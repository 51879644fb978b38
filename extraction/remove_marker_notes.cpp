#include "core/ports/document_library.h"
#include "core/ports/platform.h"
#include "extraction/extract_marked_pages.h"
#include "extraction/marker_note.h"
#include "extraction/report_document_error.h"

namespace limesifter {

bool RemoveMarkerNotes(Platform& platform, DwDocument document) {
  const std::int32_t pages = PageCount(platform.documents, document);
  for (std::int32_t page = 1; page <= pages; ++page) {
    // A removal renumbers the page's annotations: the page is looked through
    // again from its first annotation after each one.
    for (;;) {
      DwAnnotationInfo marker;
      const MarkerLookup found =
          FindMarkerNote(platform, document, page, &marker);
      if (found == MarkerLookup::kFailed) return false;
      if (found == MarkerLookup::kNone) break;
      DwResult r = platform.documents.DwRemoveAnnotation(
          document, marker.handle, nullptr);
      if (DwFailed(r)) {
        ReportDocumentError(platform, r);
        return false;
      }
    }
  }
  return true;
}

}  // namespace limesifter
