/*
 * Forwards opening and closing with the allocator still armed, then pauses it to update the set of
 * open documents.
 */
#include "tests/oom/open_document_counter.h"

#include "tests/oom/failing_allocator.h"

namespace limesifter::testing {

DwResult OpenDocumentCounter::DwOpenDocument(const char* path,
                                             DwDocument* document,
                                             DwOpenMode* mode) {
  DwResult r = inner_.DwOpenDocument(path, document, mode);
  oom::Paused paused;
  if (!DwFailed(r)) open_.insert(*document);
  return r;
}

DwResult OpenDocumentCounter::DwCloseDocument(DwDocument document,
                                              void* reserved) {
  DwResult r = inner_.DwCloseDocument(document, reserved);
  oom::Paused paused;
  // After a failed close the document stays in the set and still counts as open.
  if (!DwFailed(r)) open_.erase(document);
  return r;
}

}  // namespace limesifter::testing
