// The stand-in document library behind the ten API functions: documents are
// stand-in files (see standin_document.h), opened into memory and written
// back on save. All calls are serialised by one lock.
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "docuworks/standin/standin_document.h"
#include "docuworks/standin/standin_faults.h"
#include "docuworks/standin/standin_files.h"
#include "docuworks/standin/standin_hooks.h"
#include "docuworks/xdwapi.h"

namespace limesifter::standin {
namespace {

// Annotation handles are taken from a range of their own, so that one passed
// where a document handle belongs (or the other way round) finds nothing.
constexpr DwAnnotation kFirstAnnotationHandle = 100001;

// One opened file, held whole in memory. Edits change `document` alone and reach the file at
// `path` only through DwSaveDocument; opening the same file twice gives two separate copies.
struct OpenDocument {
  std::string path;  // as the caller gave it
  bool editable = false;
  Document document;
};

// The state the calls share, to be touched only with `mutex` held. Both handle counters only go
// up, so the handle of a closed document or a removed annotation is not given out again and cannot
// come to mean something else. Neither counter gives 0, which DwGetAnnotationInfo reads as "no
// parent".
struct Library {
  std::mutex mutex;
  Hooks hooks;
  std::map<DwDocument, OpenDocument> documents;
  DwDocument next_document = 1;
  DwAnnotation next_annotation = kFirstAnnotationHandle;

  DwDocument NewDocumentHandle() {
    // Stops one short of the largest value, so that the increment cannot overflow; Perform turns
    // the exception into kDwFailure.
    if (next_document == std::numeric_limits<DwDocument>::max()) {
      throw std::overflow_error("document handles used up");
    }
    return next_document++;
  }
  DwAnnotation NewAnnotationHandle() {
    if (next_annotation == std::numeric_limits<DwAnnotation>::max()) {
      throw std::overflow_error("annotation handles used up");
    }
    return next_annotation++;
  }
  // Null for an unknown or closed handle. The pointer holds until that document is erased, as a
  // map does not move its elements.
  OpenDocument* Find(DwDocument document) {
    auto it = documents.find(document);
    return it == documents.end() ? nullptr : &it->second;
  }
  // Searches the open documents one after the other. Since they all draw annotation handles from
  // one counter, at most one annotation can match.
  const Annotation* FindAnywhere(DwAnnotation annotation) const {
    for (const auto& [handle, open] : documents) {
      if (const Annotation* found = FindAnnotation(open.document, annotation)) {
        return found;
      }
    }
    return nullptr;
  }
  // Reads and parses a document file, its annotations given fresh handles.
  DwResult Load(const std::string& path, bool for_editing, Document* out) {
    std::string bytes;
    DwResult read = ReadDocumentFile(path, for_editing, &bytes);
    if (DwFailed(read)) return read;
    std::optional<Document> parsed = ParseDocument(bytes);
    if (!parsed) return kDwBadFormat;
    // Only a file that has parsed uses up handles, and `out` is set last, so a failed load leaves
    // it as it was.
    AssignHandles(parsed->pages, [this] { return NewAnnotationHandle(); });
    *out = std::move(*parsed);
    return 0;
  }
};

// Never destroyed: clean-up code of other modules may still call in while the
// process ends.
Library& TheLibrary() {
  static Library* library = new Library;
  return *library;
}

// When the process ends, the trace learns which documents were left open.
struct ExitReport {
  ~ExitReport() {
    try {
      Library& library = TheLibrary();
      std::lock_guard<std::mutex> lock(library.mutex);
      if (!library.hooks.tracing()) return;
      for (const auto& [handle, open] : library.documents) {
        library.hooks.TraceLine("open-at-exit doc=" + std::to_string(handle) +
                                " path=" + Quote(DisplayPath(open.path)));
      }
    } catch (...) {
      // Nothing more can be reported at this point.
    }
  }
} exit_report;

std::string Number(const char* name, long long value) {
  return std::string(name) + "=" + std::to_string(value);
}
std::string PathArgument(const char* path) {
  return path ? "path=" + Quote(DisplayPath(path)) : "path=null";
}

// The lower bound matters for 0, which would pass the second comparison and then wrap when the
// callers take page - 1 as an index. With 3 pages, 1 to 3 are valid.
bool ValidPage(const OpenDocument& open, std::int32_t page) {
  return page >= 1 &&
         static_cast<std::size_t>(page) <= open.document.pages.size();
}

// Runs one call: counts it, answers an injected failure instead when one is
// due, traces it, and turns anything thrown into a result.
template <typename Arguments, typename Body>
DwResult Perform(Operation operation, Arguments arguments, Body body) noexcept {
  // The lock is held from counting to tracing, so trace lines stand in the order in which the
  // calls were carried out. Nothing thrown gets out of here, because the callers are functions
  // with C linkage.
  try {
    Library& library = TheLibrary();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.hooks.Load();
    // The call is counted before its arguments are checked, so a refused call counts too. An
    // injected result replaces the body altogether: no document, file or output parameter is
    // touched.
    std::optional<DwResult> injected = library.hooks.CountCall(operation);
    std::string outputs;
    DwResult result = injected ? *injected : body(library, outputs);
    // The arguments come as a function, not a ready string, so they are put into words only when
    // tracing is on. Outputs are left out when the call failed.
    if (library.hooks.tracing()) {
      try {
        library.hooks.TraceCall(operation, arguments(), result,
                                DwFailed(result) ? std::string() : outputs,
                                injected.has_value());
      } catch (...) {
        // The call has been made; a trace line that could not be put
        // together must not turn its result into a failure.
      }
    }
    return result;
  } catch (const std::bad_alloc&) {
    return kDwOutOfMemory;
  } catch (...) {
    return kDwFailure;
  }
}

}  // namespace
}  // namespace limesifter::standin

using namespace limesifter;
using namespace limesifter::standin;

extern "C" {

DW_EXPORT DwResult DW_API DwOpenDocument(const char* path, DwDocument* document,
                                         DwOpenMode* mode) {
  return Perform(
      Operation::kOpenDocument,
      [&] {
        std::string text = PathArgument(path);
        if (mode) text += " " + Number("access", mode->access);
        return text;
      },
      [&](Library& library, std::string& outputs) -> DwResult {
        if (!path || !document || !mode ||
            mode->size != static_cast<std::int32_t>(sizeof(DwOpenMode)) ||
            (mode->access != kOpenForReading &&
             mode->access != kOpenForEditing) ||
            mode->option != 1) {
          return kDwInvalidArgument;
        }
        bool editable = mode->access == kOpenForEditing;
        OpenDocument open;
        // The file is loaded before a document handle is drawn, so a failed open uses up none and
        // leaves `*document` alone.
        DwResult loaded = library.Load(path, editable, &open.document);
        if (DwFailed(loaded)) return loaded;
        open.path = path;
        open.editable = editable;
        DwDocument handle = library.NewDocumentHandle();
        library.documents.emplace(handle, std::move(open));
        *document = handle;
        outputs = Number("doc", handle);
        return 0;
      });
}

// Drops the copy in memory without saving, so unsaved edits are lost. The document's annotation
// handles go with it: FindAnywhere no longer comes upon them.
DW_EXPORT DwResult DW_API DwCloseDocument(DwDocument document, void* reserved) {
  return Perform(
      Operation::kCloseDocument, [&] { return Number("doc", document); },
      [&](Library& library, std::string&) -> DwResult {
        if (reserved || !library.Find(document)) return kDwInvalidArgument;
        library.documents.erase(document);
        return 0;
      });
}

DW_EXPORT DwResult DW_API DwGetDocumentInfo(DwDocument document,
                                            DwDocumentInfo* info) {
  return Perform(
      Operation::kGetDocumentInfo, [&] { return Number("doc", document); },
      [&](Library& library, std::string& outputs) -> DwResult {
        OpenDocument* open = library.Find(document);
        if (!open || !info ||
            info->size != static_cast<std::int32_t>(sizeof(DwDocumentInfo))) {
          return kDwInvalidArgument;
        }
        info->pageCount = static_cast<std::int32_t>(open->document.pages.size());
        outputs = Number("pages", info->pageCount);
        return 0;
      });
}

DW_EXPORT DwResult DW_API DwGetPageInfo(DwDocument document, std::int32_t page,
                                        DwPageInfo* info) {
  return Perform(
      Operation::kGetPageInfo,
      [&] { return Number("doc", document) + " " + Number("page", page); },
      [&](Library& library, std::string& outputs) -> DwResult {
        OpenDocument* open = library.Find(document);
        if (!open || !ValidPage(*open, page) || !info ||
            info->size != static_cast<std::int32_t>(sizeof(DwPageInfo))) {
          return kDwInvalidArgument;
        }
        // Only the top level is counted; annotations inside a group show up in the childCount of
        // their parent.
        info->annotationCount = static_cast<std::int32_t>(
            open->document.pages[static_cast<std::size_t>(page - 1)]
                .annotations.size());
        outputs = Number("annotations", info->annotationCount);
        return 0;
      });
}

// Takes the page as it stands in memory, with removals not yet saved, and asks for no editing
// mode, since the file it writes is a new one.
DW_EXPORT DwResult DW_API DwExtractPage(DwDocument document, std::int32_t page,
                                        const char* path, void* reserved) {
  return Perform(
      Operation::kExtractPage,
      [&] {
        return Number("doc", document) + " " + Number("page", page) + " " +
               PathArgument(path);
      },
      [&](Library& library, std::string&) -> DwResult {
        OpenDocument* open = library.Find(document);
        if (!open || reserved || !ValidPage(*open, page) || !path) {
          return kDwInvalidArgument;
        }
        return CreateDocumentFile(
            path, SerializeDocument(OnePageDocument(
                      open->document, static_cast<std::size_t>(page - 1))));
      });
}

// A bad handle is answered before the mode is looked at. The document stays open whether or not
// the write succeeds, so the caller may try again.
DW_EXPORT DwResult DW_API DwSaveDocument(DwDocument document, void* reserved) {
  return Perform(
      Operation::kSaveDocument, [&] { return Number("doc", document); },
      [&](Library& library, std::string&) -> DwResult {
        OpenDocument* open = library.Find(document);
        if (!open || reserved) return kDwInvalidArgument;
        if (!open->editable) return kDwAccessDenied;
        return ReplaceDocumentFile(open->path,
                                   SerializeDocument(open->document));
      });
}

// Callers walk the annotation tree with this: parent 0 means the page's top level, and a handle it
// returned opens up the next level. If a page has a note and then a group of two, parent 0 with
// index 2 gives the group and childCount 2; the group's handle as parent with index 1 gives its
// first child.
DW_EXPORT DwResult DW_API DwGetAnnotationInfo(DwDocument document,
                                              std::int32_t page,
                                              DwAnnotation parent,
                                              std::int32_t index,
                                              DwAnnotationInfo* info,
                                              void* reserved) {
  return Perform(
      Operation::kGetAnnotationInfo,
      [&] {
        return Number("doc", document) + " " + Number("page", page) + " " +
               Number("parent", parent) + " " + Number("index", index);
      },
      [&](Library& library, std::string& outputs) -> DwResult {
        OpenDocument* open = library.Find(document);
        if (!open || reserved || !ValidPage(*open, page) || !info ||
            info->size != static_cast<std::int32_t>(sizeof(DwAnnotationInfo))) {
          return kDwInvalidArgument;
        }
        Page& on = open->document.pages[static_cast<std::size_t>(page - 1)];
        const std::vector<Annotation>* list = &on.annotations;
        if (parent != 0) {
          const Annotation* above = FindAnnotation(on, parent);
          if (!above) return kDwInvalidArgument;
          list = &above->children;
        }
        // Indexes start at 1; without the first test, 0 would pass the size comparison and wrap
        // when 1 is taken off.
        if (index < 1 || static_cast<std::size_t>(index) > list->size()) {
          return kDwInvalidArgument;
        }
        const Annotation& found = (*list)[static_cast<std::size_t>(index - 1)];
        info->handle = found.handle;
        info->type = found.Type();
        info->childCount = static_cast<std::int32_t>(found.children.size());
        outputs = Number("annotation", found.handle) + " " +
                  Number("type", found.Type()) + " " +
                  Number("children", info->childCount);
        return 0;
      });
}

// Takes no document handle, so all open documents are searched. An unknown annotation and an
// attribute for which IntegerAttribute has no value are answered alike, with kDwInvalidArgument.
DW_EXPORT DwResult DW_API DwGetAnnotationAttribute(DwAnnotation annotation,
                                                   const char* name,
                                                   void* buffer,
                                                   std::int32_t size,
                                                   void* reserved) {
  return Perform(
      Operation::kGetAnnotationAttribute,
      [&] {
        return Number("annotation", annotation) + " name=" +
               (name ? Quote(DisplayPath(name)) : std::string("null")) + " " +
               Number("size", size);
      },
      [&](Library& library, std::string& outputs) -> DwResult {
        constexpr std::int32_t kValueSize = 4;
        if (reserved || !name || !buffer || size < kValueSize) {
          return kDwInvalidArgument;
        }
        const Annotation* found = library.FindAnywhere(annotation);
        if (!found) return kDwInvalidArgument;
        std::optional<std::uint32_t> value = found->IntegerAttribute(name);
        if (!value) return kDwInvalidArgument;
        unsigned char bytes[kValueSize];
        // Lowest byte first, whatever the byte order of the machine: 0x0080FFFF becomes FF, FF,
        // 80, 00.
        for (int i = 0; i < kValueSize; ++i) {
          bytes[i] = static_cast<unsigned char>(*value >> (8 * i));
        }
        std::memcpy(buffer, bytes, sizeof bytes);
        outputs = Number("value", *value);
        return 0;
      });
}

// Changes only the document in memory; the file keeps the annotation until DwSaveDocument. A
// handle that belongs to another open document is refused, because only this one is passed on to
// be searched.
DW_EXPORT DwResult DW_API DwRemoveAnnotation(DwDocument document,
                                             DwAnnotation annotation,
                                             void* reserved) {
  return Perform(
      Operation::kRemoveAnnotation,
      [&] {
        return Number("doc", document) + " " + Number("annotation", annotation);
      },
      [&](Library& library, std::string&) -> DwResult {
        OpenDocument* open = library.Find(document);
        if (!open || reserved) return kDwInvalidArgument;
        if (!open->editable) return kDwAccessDenied;
        if (!RemoveAnnotation(open->document, annotation)) {
          return kDwInvalidArgument;
        }
        return 0;
      });
}

// The position is the number the first inserted page will have, from 1 to one past the last page:
// in a document of 3 pages, 1 puts the new pages in front and 4 appends them.
DW_EXPORT DwResult DW_API DwInsertDocument(DwDocument document,
                                           std::int32_t position,
                                           const char* path, void* reserved) {
  return Perform(
      Operation::kInsertDocument,
      [&] {
        return Number("doc", document) + " " + Number("position", position) +
               " " + PathArgument(path);
      },
      [&](Library& library, std::string& outputs) -> DwResult {
        OpenDocument* open = library.Find(document);
        if (!open || reserved) return kDwInvalidArgument;
        if (!open->editable) return kDwAccessDenied;
        std::size_t pages = open->document.pages.size();
        if (position < 1 || static_cast<std::size_t>(position) > pages + 1 ||
            !path) {
          return kDwInvalidArgument;
        }
        Document inserted;
        // Loading gives the inserted annotations new handles from the shared counter, so they
        // cannot clash with those already in the document, even when the file is the document's
        // own.
        DwResult loaded = library.Load(path, false, &inserted);
        if (DwFailed(loaded)) return loaded;
        // Taken before the pages are moved out of `inserted`, after which its size would no longer
        // tell.
        std::size_t count = inserted.pages.size();
        InsertPages(open->document, static_cast<std::size_t>(position - 1),
                    std::move(inserted.pages));
        outputs = Number("inserted", static_cast<long long>(count));
        return 0;
      });
}

}  // extern "C"
