/*
 * Answers the document calls from indexed JSON files held in memory. Each Dw call runs its body
 * through State::Call, which takes the lock, looks for cancellation and turns exceptions into
 * results; the body then checks its arguments and works on the document found by number.
 * Annotation handles come from one table shared by the open documents, and every annotation entry
 * also stores its handle, so table and entries have to change together on opening, inserting,
 * removing and closing. Edits reach the disk only through DwSaveDocument.
 */
#include "standin/standin_library.h"

#include <cstring>
#include <limits>
#include <map>
#include <mutex>  // std::lock_guard
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "standin/standin_call_lock.h"
#include "standin/standin_handles.h"
#include "standin/standin_index.h"

namespace limesifter::standin {
namespace {

// One open document. Changing and saving calls look at editable first; file is filled only when
// the document was opened for editing and is passed on at each save.
struct OpenDocument {
  std::string path;  // as the caller gave it
  bool editable = false;
  std::unique_ptr<HeldFile> file;  // for editing: the file a save replaces
  IndexedDocument content;
};

// The caller sets size before the call. A null record or one of another size is refused before its
// other fields are touched, so nothing is read or written beyond what the caller allocated.
template <typename Record>
bool SizedAs(const Record* record) {
  return record && record->size == static_cast<std::int32_t>(sizeof(Record));
}

// Callers count pages from 1: with 3 pages, 1 to 3 pass. The lower bound is tested first, so a
// negative number does not reach the cast.
bool ValidPage(const OpenDocument& open, std::int32_t page) {
  return page >= 1 &&
         static_cast<std::size_t>(page) <= open.content.PageCount();
}

}  // namespace

// What the calls share, used under mutex. The files and the cancellation are borrowed and must
// outlive the library.
struct StandinDocumentLibrary::State {
  State(DocumentFiles& files, const Cancellation* cancellation)
      : files(files), cancellation(cancellation) {}

  DocumentFiles& files;
  const Cancellation* cancellation;
  mutable CallLock mutex;
  std::map<DwDocument, OpenDocument> documents;
  // Only goes up, so the number of a closed document is not given out again and cannot come to
  // mean another one.
  DwDocument next_document = 1;
  HandleTable handles{kFirstAnnotationHandle};

  // The pointer stays good while other documents are opened or closed, since std::map does not
  // move its elements. It ends when this document is erased.
  OpenDocument* Find(DwDocument document) {
    auto it = documents.find(document);
    return it == documents.end() ? nullptr : &it->second;
  }

  enum class Use { kReading, kEditing, kInsertion };

  // Reads and indexes a document file. The text of a document whose pages
  // are to be inserted is kept without blanks, since it stays as long as
  // the document it goes into (the plug-in inserts one extracted page after
  // another, and extracted pages are written indented).
  // A document for editing holds on to its file.
  DwResult Load(const std::string& path, Use use, IndexedDocument* out,
                std::unique_ptr<HeldFile>* held = nullptr) {
    // The caller's out is assigned only after both reading and indexing have succeeded, so a
    // failed load leaves it as it was.
    std::string bytes;
    DwResult read =
        files.Read(path, &bytes, use == Use::kEditing ? held : nullptr);
    if (DwFailed(read)) return read;
    std::optional<IndexedDocument> indexed = ReadIndexedDocument(
        std::move(bytes), nullptr,
        use == Use::kInsertion ? KeptText::kCompact : KeptText::kAsRead);
    if (!indexed) return kDwBadFormat;
    *out = std::move(*indexed);
    return 0;
  }

  // Handles for `count` annotations of `document`, the first at index
  // `first`; all or none.
  std::vector<DwAnnotation> IssueHandles(DwDocument document,
                                         std::size_t first, std::size_t count) {
    // Checked before anything is issued, so running short leaves the table untouched.
    if (handles.Left() < count) {
      throw std::overflow_error("annotation handles used up");
    }
    std::vector<DwAnnotation> issued;
    // With the room reserved, push_back cannot fail after Issue has succeeded. Every handle issued
    // is therefore in the list that the catch block releases.
    issued.reserve(count);
    try {
      for (std::size_t i = 0; i < count; ++i) {
        issued.push_back(handles.Issue(
            HandleTarget{document, static_cast<std::uint32_t>(first + i)}));
      }
    } catch (...) {
      ReleaseHandles(issued);
      throw;
    }
    return issued;
  }
  // Called from catch blocks, where a second exception would replace the one being passed on.
  void ReleaseHandles(const std::vector<DwAnnotation>& issued) noexcept {
    for (DwAnnotation handle : issued) handles.Release(handle);
  }

  // The annotation a handle names within `document`; nullptr when it names
  // none there.
  const HandleTarget* FindIn(DwDocument document, DwAnnotation handle) const {
    // A handle belonging to another open document counts as unknown here, so a call cannot reach
    // across documents by mixing up its arguments.
    const HandleTarget* target = handles.Find(handle);
    return target && target->document == document ? target : nullptr;
  }

  bool Cancelled() const {
    return cancellation != nullptr && cancellation->Requested();
  }

  // Runs one call under the lock; whatever is thrown becomes a result. A
  // cancelled library makes no call but closing.
  enum class WhenCancelled { kRefuse, kRun };
  // The lock is taken inside the try, so a failure to take it also becomes a result. The function
  // is noexcept, and no exception of a body reaches the library's caller.
  template <typename Body>
  DwResult Call(Body body,
                WhenCancelled when = WhenCancelled::kRefuse) noexcept {
    try {
      std::lock_guard<CallLock> lock(mutex);
      // Asked once the lock is held, so a call that waited for another one still notices a
      // cancellation requested in the meantime.
      if (when == WhenCancelled::kRefuse && Cancelled()) return kDwCancelled;
      return body();
    } catch (const std::bad_alloc&) {
      return kDwOutOfMemory;
    } catch (...) {
      return kDwFailure;
    }
  }
};

StandinDocumentLibrary::StandinDocumentLibrary(
    DocumentFiles& files, const Cancellation* cancellation)
    : state_(std::make_unique<State>(files, cancellation)) {}

// Defined here because destroying the unique_ptr needs the complete State, which the header does
// not have to show.
StandinDocumentLibrary::~StandinDocumentLibrary() = default;

// Returns a count and not a DwResult, so it takes the lock itself instead of using Call. A
// cancelled library still answers.
std::size_t StandinDocumentLibrary::OpenDocumentCount() const {
  std::lock_guard<CallLock> lock(state_->mutex);
  return state_->documents.size();
}

DwResult StandinDocumentLibrary::DwOpenDocument(const char* path,
                                                DwDocument* document,
                                                DwOpenMode* mode) {
  return state_->Call([&]() -> DwResult {
    State& s = *state_;
    // SizedAs comes before the reads of access and option, so a null or differently sized mode is
    // refused without looking into it.
    if (!path || !document || !SizedAs(mode) ||
        (mode->access != kOpenForReading && mode->access != kOpenForEditing) ||
        mode->option != 1) {
      return kDwInvalidArgument;
    }
    // The largest number is refused rather than issued, which keeps the increment below from
    // overflowing.
    if (s.next_document == std::numeric_limits<DwDocument>::max()) {
      return kDwFailure;  // document handles used up
    }
    // Built as a local and moved into the map at the end. When a step before that fails, the local
    // goes away, its held file with it, and the library is as before.
    OpenDocument open;
    open.editable = mode->access == kOpenForEditing;
    DwResult loaded =
        s.Load(path, open.editable ? State::Use::kEditing : State::Use::kReading,
               &open.content, &open.file);
    if (DwFailed(loaded)) return loaded;
    open.path = path;
    DwDocument handle = s.next_document;
    // The handles name a document number that is not in the map yet. The lock is held until the
    // call ends, so no other call can look one up too early.
    std::vector<DwAnnotation> issued =
        s.IssueHandles(handle, 0, open.content.annotations.size());
    try {
      for (std::size_t i = 0; i < issued.size(); ++i) {
        open.content.annotations[i].handle = issued[i];
      }
      s.documents.emplace(handle, std::move(open));
    } catch (...) {
      // The document did not get into the map, so no later close would release these handles.
      s.ReleaseHandles(issued);
      throw;
    }
    // Counted up only after success, so a failed opening uses up no number. The caller's document
    // is likewise written only now.
    ++s.next_document;
    *document = handle;
    return 0;
  });
}

DwResult StandinDocumentLibrary::DwCloseDocument(DwDocument document,
                                                 void* reserved) {
  return state_->Call([&]() -> DwResult {
    State& s = *state_;
    OpenDocument* open = s.Find(document);
    if (reserved || !open) return kDwInvalidArgument;
    // Handles are released first because they are read from the entries that erase destroys.
    // Erasing also lets go of the file held for editing.
    const auto& annotations = open->content.annotations;
    for (std::size_t i = 0; i < annotations.size(); ++i) {
      s.handles.Release(annotations[i].handle);
    }
    s.documents.erase(document);
    // Closing runs even when cancelled, so a caller that gives up can still let go of its
    // documents.
    return 0;
  }, State::WhenCancelled::kRun);
}

DwResult StandinDocumentLibrary::DwGetDocumentInfo(DwDocument document,
                                                   DwDocumentInfo* info) {
  return state_->Call([&]() -> DwResult {
    OpenDocument* open = state_->Find(document);
    if (!open || !SizedAs(info)) return kDwInvalidArgument;
    info->pageCount = static_cast<std::int32_t>(open->content.PageCount());
    return 0;
  });
}

DwResult StandinDocumentLibrary::DwGetPageInfo(DwDocument document,
                                               std::int32_t page,
                                               DwPageInfo* info) {
  return state_->Call([&]() -> DwResult {
    OpenDocument* open = state_->Find(document);
    if (!open || !ValidPage(*open, page) || !SizedAs(info)) {
      return kDwInvalidArgument;
    }
    const IndexedDocument& content = open->content;
    // PageAt turns the page's position, counted from 0, into its index in pages, so page 3 is
    // looked up as PageAt(2). The count covers only annotations directly on the page; those below
    // another one show in that one's childCount.
    info->annotationCount = static_cast<std::int32_t>(
        content.pages[content.PageAt(static_cast<std::size_t>(page - 1))]
            .top.count);
    return 0;
  });
}

DwResult StandinDocumentLibrary::DwExtractPage(DwDocument document,
                                               std::int32_t page,
                                               const char* path,
                                               void* reserved) {
  return state_->Call([&]() -> DwResult {
    OpenDocument* open = state_->Find(document);
    if (!open || reserved || !ValidPage(*open, page) || !path) {
      return kDwInvalidArgument;
    }
    // Written from the indexed content in memory, so edits not yet saved are included. Nothing in
    // the document is changed, and one opened for reading will do.
    return state_->files.Create(path, [&](ByteSink& sink) {
      JsonPrinter printer(sink);
      WriteOnePage(open->content, static_cast<std::size_t>(page - 1), printer);
    });
  });
}

DwResult StandinDocumentLibrary::DwSaveDocument(DwDocument document,
                                                void* reserved) {
  return state_->Call([&]() -> DwResult {
    OpenDocument* open = state_->Find(document);
    if (!open || reserved) return kDwInvalidArgument;
    // Asked after the argument checks, so an unknown document gives kDwInvalidArgument and not
    // kDwAccessDenied.
    if (!open->editable) return kDwAccessDenied;
    // Writes to the path given at opening and passes the file held since then. The document stays
    // in the map, so it can be edited and saved again.
    return state_->files.Replace(open->path, open->file.get(),
                                 [&](ByteSink& sink) {
      JsonPrinter printer(sink);
      WriteDocument(open->content, printer);
    });
  });
}

DwResult StandinDocumentLibrary::DwGetAnnotationInfo(
    DwDocument document, std::int32_t page, DwAnnotation parent,
    std::int32_t index, DwAnnotationInfo* info, void* reserved) {
  return state_->Call([&]() -> DwResult {
    OpenDocument* open = state_->Find(document);
    if (!open || reserved || !ValidPage(*open, page) || !SizedAs(info)) {
      return kDwInvalidArgument;
    }
    const IndexedDocument& content = open->content;
    std::uint32_t on = content.PageAt(static_cast<std::size_t>(page - 1));
    // The list that index counts in: the page's own annotations when parent is 0, otherwise the
    // parent's children. A caller walks the whole tree by passing each handle it gets back as the
    // next parent.
    AnnotationList list = content.pages[on].top;
    if (parent != 0) {
      // The parent must be an annotation of that page.
      const HandleTarget* above = state_->FindIn(document, parent);
      // Both sides are indexes into pages as PageAt gives them, not page numbers as the caller
      // counts them.
      if (!above || content.annotations[above->annotation].page != on) {
        return kDwInvalidArgument;
      }
      list = content.annotations[above->annotation].children;
    }
    // Callers count from 1 and Item from 0: with 2 entries, 1 and 2 pass and become 0 and 1. An
    // empty list refuses every index.
    if (index < 1 || static_cast<std::uint32_t>(index) > list.count) {
      return kDwInvalidArgument;
    }
    const AnnotationEntry& found =
        content.annotations[content.Item(list, static_cast<std::size_t>(index - 1))];
    info->handle = found.handle;
    info->type = found.type;
    info->childCount = static_cast<std::int32_t>(found.children.count);
    return 0;
  });
}

DwResult StandinDocumentLibrary::DwGetAnnotationAttribute(
    DwAnnotation annotation, const char* name, void* buffer, std::int32_t size,
    void* reserved) {
  return state_->Call([&]() -> DwResult {
    constexpr std::int32_t kValueSize = 4;
    // A larger buffer is accepted, but only its first 4 bytes are written.
    if (reserved || !name || !buffer || size < kValueSize) {
      return kDwInvalidArgument;
    }
    const HandleTarget* target = state_->handles.Find(annotation);
    if (!target) return kDwInvalidArgument;
    // Closing a document releases its handles, so the document of a handle still in the table is
    // expected in the map. Should it be absent, at() throws and Call answers kDwFailure.
    const OpenDocument& open = state_->documents.at(target->document);
    std::optional<std::uint32_t> value =
        IntegerAttribute(open.content, target->annotation, name);
    if (!value) return kDwInvalidArgument;
    unsigned char bytes[kValueSize];
    for (int i = 0; i < kValueSize; ++i) {
      // Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
      bytes[i] = static_cast<unsigned char>(*value >> (8 * i));
    }
    // Copied bytewise, since the caller's buffer need not be aligned for an integer.
    std::memcpy(buffer, bytes, sizeof bytes);
    return 0;
  });
}

DwResult StandinDocumentLibrary::DwRemoveAnnotation(DwDocument document,
                                                    DwAnnotation annotation,
                                                    void* reserved) {
  return state_->Call([&]() -> DwResult {
    OpenDocument* open = state_->Find(document);
    if (!open || reserved) return kDwInvalidArgument;
    if (!open->editable) return kDwAccessDenied;
    const HandleTarget* target = state_->FindIn(document, annotation);
    if (!target) return kDwInvalidArgument;
    std::vector<DwAnnotation> removed;
    // Collects the handles that are no longer in use. They are released only after the content has
    // changed, so if this throws the table still has them all; target points into the table and is
    // not used after the release.
    RemoveAnnotation(open->content, target->annotation, &removed);
    state_->ReleaseHandles(removed);
    return 0;
  });
}

DwResult StandinDocumentLibrary::DwInsertDocument(DwDocument document,
                                                  std::int32_t position,
                                                  const char* path,
                                                  void* reserved) {
  return state_->Call([&]() -> DwResult {
    State& s = *state_;
    OpenDocument* open = s.Find(document);
    if (!open || reserved) return kDwInvalidArgument;
    if (!open->editable) return kDwAccessDenied;
    IndexedDocument& content = open->content;
    // One past the last page is allowed and appends: with 3 pages, 1 inserts before the first and
    // 4 after the last. InsertPages gets the same place counted from 0, here 0 to 3.
    if (position < 1 ||
        static_cast<std::size_t>(position) > content.PageCount() + 1 || !path) {
      return kDwInvalidArgument;
    }
    IndexedDocument inserted;
    // No place for a held file is passed, since the inserted file is only read and not replaced by
    // a later save.
    DwResult loaded = s.Load(path, State::Use::kInsertion, &inserted);
    if (DwFailed(loaded)) return loaded;
    // Handles first, naming where the annotations are about to be: if
    // either step fails, nothing has changed.
    std::size_t first = content.annotations.size();
    // With 10 annotations present and 3 coming in, the handles name indexes 10 to 12. This relies
    // on InsertPages adding the new entries at the end in their order.
    std::vector<DwAnnotation> issued =
        s.IssueHandles(document, first, inserted.annotations.size());
    try {
      InsertPages(content, static_cast<std::size_t>(position - 1),
                  std::move(inserted));
    } catch (...) {
      s.ReleaseHandles(issued);
      throw;
    }
    // Only plain assignments remain once the pages are in, so nothing can fail here and leave an
    // entry without its handle.
    for (std::size_t i = 0; i < issued.size(); ++i) {
      content.annotations[first + i].handle = issued[i];
    }
    return 0;
  });
}

}  // namespace limesifter::standin
