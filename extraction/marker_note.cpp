/*
 * Decides whether a page bears a marker by reading its annotation count, then each annotation's
 * record, then a sticky note's fill colour. Copying and removal both loop from page 1 through
 * PageCount and call FindMarkerNote, so they agree on what a marker is. A failed page or
 * annotation call ends the lookup with a message, while an unreadable colour passes silently.
 */
#include "extraction/marker_note.h"

#include "core/ports/platform.h"
#include "extraction/report_document_error.h"

namespace limesifter {

bool IsMarkerNote(DocumentLibrary& documents, const DwAnnotationInfo& info) {
  if (info.type != ANNOTATION_TYPE_STICKY_NOTE) return false;
  std::uint32_t color = 0;  // fresh for every note: 0 is not lime
  DwResult read = documents.DwGetAnnotationAttribute(
      info.handle, FILL_COLOR_ATTRIBUTE, &color, sizeof color, nullptr);
  return !DwFailed(read) && color == LIME_FILL_COLOR;
}

std::int32_t PageCount(DocumentLibrary& documents, DwDocument document) {
  DwDocumentInfo info;  // a count of 0 stays when the call fails
  documents.DwGetDocumentInfo(document, &info);
  return info.pageCount;
}

MarkerLookup FindMarkerNote(Platform& platform, DwDocument document,
                            std::int32_t page, DwAnnotationInfo* marker) {
  DocumentLibrary& documents = platform.documents;
  DwPageInfo page_info;
  DwResult r = documents.DwGetPageInfo(document, page, &page_info);
  if (DwFailed(r)) {
    ReportDocumentError(platform, r);
    return MarkerLookup::kFailed;
  }
  for (std::int32_t i = 1; i <= page_info.annotationCount; ++i) {
    DwAnnotationInfo info;
    // A note nested in another annotation is not found, since only parent 0 is asked for.
    r = documents.DwGetAnnotationInfo(document, page, 0, i, &info, nullptr);
    if (DwFailed(r)) {
      ReportDocumentError(platform, r);
      return MarkerLookup::kFailed;
    }
    if (IsMarkerNote(documents, info)) {
      *marker = info;
      return MarkerLookup::kFound;
    }
  }
  return MarkerLookup::kNone;
}

}  // namespace limesifter
