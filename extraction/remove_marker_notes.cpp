#include "core/ports/document_library.h"
#include "extraction/extract_marked_pages.h"
#include "extraction/marker_note.h"
#include "extraction/report_document_error.h"
#include "core/ports/platform.h"

namespace limesifter {

bool RemoveMarkerNotes(Platform& platform, DwDocument document) {
  DocumentLibrary& documents = platform.documents;
  DwDocumentInfo document_info;
  documents.DwGetDocumentInfo(document, &document_info);
  for (std::int32_t page = 1; page <= document_info.pageCount; ++page) {
    // A removal renumbers the page's annotations: start the page again.
    bool removed_one;
    do {
      removed_one = false;
      DwPageInfo page_info;
      DwResult r = documents.DwGetPageInfo(document, page, &page_info);
      if (DwFailed(r)) {
        ReportDocumentError(platform, r);
        return false;
      }
      for (std::int32_t i = 1; i <= page_info.annotationCount; ++i) {
        DwAnnotationInfo info;
        r = documents.DwGetAnnotationInfo(document, page, 0, i, &info, nullptr);
        if (DwFailed(r)) {
          ReportDocumentError(platform, r);
          return false;
        }
        if (!IsMarkerNote(documents, info)) continue;
        r = documents.DwRemoveAnnotation(document, info.handle, nullptr);
        if (DwFailed(r)) {
          ReportDocumentError(platform, r);
          return false;
        }
        removed_one = true;
        break;
      }
    } while (removed_one);
  }
  return true;
}

}  // namespace limesifter
