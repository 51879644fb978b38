/*
 * Plays the document library over documents in memory: opening copies a document out of the file
 * map, later calls work on that copy, and saving puts it back under the path it was opened with.
 * An open document holds its pages beside trees of annotation handles of the same shape, and
 * removals and insertions change both at the same index. Each library call builds its log line,
 * asks Scripted whether to fail, checks its arguments and returns through Record.
 */
#include "tests/fakes/scripted_document_library.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "core/text/path_split.h"

namespace limesifter::testing {
namespace {

// Pads to eight digits, so 5 reads 0x00000005. With a 32-bit unsigned that is ten characters and
// the terminator, which fit in text.
std::string Hex(DwResult r) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(r));
  return text;
}

}  // namespace

// nth is compared with the count kept by Scripted, where the first call is 1; calls already
// counted are not left out. A code of 0 lets that call go through, even inside a range set by
// FailFrom.
void ScriptedDocumentLibrary::FailCall(const std::string& operation, int nth,
                                       DwResult code) {
  failures_[{operation, nth}] = code;
}

// There is one such rule for an operation; a second request replaces the first.
void ScriptedDocumentLibrary::FailFrom(const std::string& operation, int nth,
                                       DwResult code) {
  failures_from_[operation] = {nth, code};
}

// Picks the log lines whose first word is in ops, in the order of the calls and without their
// results: "DwSaveDocument doc=1 -> 0" becomes "DwSaveDocument doc=1".
std::vector<std::string> ScriptedDocumentLibrary::Calls(
    const std::vector<std::string>& ops) const {
  std::vector<std::string> calls;
  for (const std::string& line : log_) {
    std::string op = line.substr(0, line.find(' '));
    for (const std::string& wanted : ops) {
      if (op == wanted) {
        // Searches from the end because a path in the line may itself contain the arrow; the last
        // one is what Record added.
        calls.push_back(line.substr(0, line.rfind(" -> ")));
        break;
      }
    }
  }
  return calls;
}

int ScriptedDocumentLibrary::CallCount(const std::string& operation) const {
  auto it = counts_.find(operation);
  return it == counts_.end() ? 0 : it->second;
}

// One path for each open handle, so a document opened twice is listed twice.
std::vector<std::string> ScriptedDocumentLibrary::OpenDocuments() const {
  std::vector<std::string> paths;
  for (const auto& [handle, open] : open_) paths.push_back(open.path);
  return paths;
}

// Has to run exactly once in a library call, as it also does the counting, failed calls included.
// FailCall goes before FailFrom: with FailFrom from call 2 with code a and FailCall for call 3
// with code b, calls 1 to 4 get 0, a, b, a.
DwResult ScriptedDocumentLibrary::Scripted(const std::string& operation) {
  int n = ++counts_[operation];
  if (auto it = failures_.find({operation, n}); it != failures_.end()) {
    return it->second;
  }
  if (auto it = failures_from_.find(operation);
      it != failures_from_.end() && n >= it->second.first) {
    return it->second.second;
  }
  return 0;
}

// Hands the result back so that a call can log and return in one statement.
DwResult ScriptedDocumentLibrary::Record(const std::string& line,
                                         DwResult result) {
  log_.push_back(line + " -> " + (result == 0 ? "0" : Hex(result)));
  return result;
}

ScriptedDocumentLibrary::OpenDocument* ScriptedDocumentLibrary::Find(
    DwDocument document) {
  auto it = open_.find(document);
  return it == open_.end() ? nullptr : &it->second;
}

// Builds a handle tree with the shape of the annotations. The handle is taken before the children
// are visited: an annotation with two children, followed by a sibling, gives n, n+1, n+2 and n+3.
// The counter is shared by all documents, so a handle alone tells which annotation is meant.
std::vector<ScriptedDocumentLibrary::HandleTree>
ScriptedDocumentLibrary::NewHandles(
    const std::vector<FakeAnnotation>& annotations) {
  std::vector<HandleTree> handles;
  for (const FakeAnnotation& a : annotations) {
    DwAnnotation handle = next_annotation_++;
    handles.push_back(HandleTree{handle, NewHandles(a.children)});
  }
  return handles;
}

// Finds the document, the page counted from 0, and the index at each level: {2, 0} is the first
// child of the page's third annotation. The place is searched for anew each time, since removals
// and insertions shift pages and indices while handles stay the same.
std::optional<ScriptedDocumentLibrary::Location>
ScriptedDocumentLibrary::Locate(DwAnnotation handle) const {
  // Depth first through one list; true when `handle` is in it or below.
  std::function<bool(const std::vector<HandleTree>&, std::vector<std::size_t>&)>
      search = [&](const std::vector<HandleTree>& list,
                   std::vector<std::size_t>& indices) {
        for (std::size_t i = 0; i < list.size(); ++i) {
          indices.push_back(i);
          // On success the indices are left in place all the way up and form the full path; a miss
          // takes its own index off again.
          if (list[i].handle == handle || search(list[i].children, indices)) {
            return true;
          }
          indices.pop_back();
        }
        return false;
      };
  for (const auto& [document, open] : open_) {
    for (std::size_t page = 0; page < open.handles.size(); ++page) {
      std::vector<std::size_t> indices;
      if (search(open.handles[page], indices)) {
        return Location{document, page, indices};
      }
    }
  }
  return std::nullopt;
}

// The location must come from Locate with no change to the document since, because the indices are
// not checked and at least one is needed. The reference points into the open copy's vectors and
// does not outlive a removal or insertion there.
FakeAnnotation& ScriptedDocumentLibrary::AnnotationAt(const Location& at) {
  std::vector<FakeAnnotation>* level =
      &open_.at(at.document).document.pages[at.page].annotations;
  FakeAnnotation* found = nullptr;
  for (std::size_t index : at.indices) {
    found = &(*level)[index];
    level = &found->children;
  }
  return *found;
}

// Takes the same walk through the handle trees, so one location leads to an annotation here and to
// its data in AnnotationAt.
ScriptedDocumentLibrary::HandleTree& ScriptedDocumentLibrary::HandlesAt(
    const Location& at) {
  std::vector<HandleTree>* level = &open_.at(at.document).handles[at.page];
  HandleTree* found = nullptr;
  for (std::size_t index : at.indices) {
    found = &(*level)[index];
    level = &found->children;
  }
  return *found;
}

DwResult ScriptedDocumentLibrary::DwOpenDocument(const char* path,
                                                 DwDocument* document,
                                                 DwOpenMode* mode) {
  std::string line = std::string("DwOpenDocument path=") + path +
                     " access=" + std::to_string(mode->access) +
                     " size=" + std::to_string(mode->size) +
                     " option=" + std::to_string(mode->option);
  if (DwResult r = Scripted("DwOpenDocument")) return Record(line, r);
  auto file = files_.files.find(path);
  if (file == files_.files.end()) return Record(line, kDwFileNotFound);
  DwDocument handle = next_document_++;
  // The document is copied: edits stay out of the file map until DwSaveDocument, and two opens of
  // one path edit separate copies.
  OpenDocument open{path, mode->access == kOpenForEditing, file->second, {}};
  for (const FakePage& page : open.document.pages) {
    // A page without annotations gets an empty list, so that pages and handles share their
    // indices.
    open.handles.push_back(NewHandles(page.annotations));
  }
  open_[handle] = std::move(open);
  *document = handle;
  // The handle exists only now, so the line of a failed open has no doc= part.
  return Record(line + " doc=" + std::to_string(handle), 0);
}

DwResult ScriptedDocumentLibrary::DwCloseDocument(DwDocument document,
                                                  void*) {
  std::string line = "DwCloseDocument doc=" + std::to_string(document);
  // A failure played here leaves the document open and listed by OpenDocuments.
  if (DwResult r = Scripted("DwCloseDocument")) return Record(line, r);
  // Unsaved edits are dropped with the copy. Closing the same handle again finds nothing to erase.
  if (open_.erase(document) == 0) return Record(line, kDwInvalidArgument);
  return Record(line, 0);
}

DwResult ScriptedDocumentLibrary::DwGetDocumentInfo(DwDocument document,
                                                    DwDocumentInfo* info) {
  std::string line = "DwGetDocumentInfo doc=" + std::to_string(document) +
                     " size=" + std::to_string(info->size);
  if (DwResult r = Scripted("DwGetDocumentInfo")) return Record(line, r);
  OpenDocument* open = Find(document);
  if (open == nullptr) return Record(line, kDwInvalidArgument);
  info->pageCount = static_cast<std::int32_t>(open->document.pages.size());
  return Record(line, 0);
}

DwResult ScriptedDocumentLibrary::DwGetPageInfo(DwDocument document,
                                                std::int32_t page,
                                                DwPageInfo* info) {
  std::string line = "DwGetPageInfo doc=" + std::to_string(document) +
                     " page=" + std::to_string(page);
  if (DwResult r = Scripted("DwGetPageInfo")) return Record(line, r);
  OpenDocument* open = Find(document);
  // The caller must set size to 32 beforehand. Pages count from 1, and the null test comes first
  // because the last condition uses open.
  if (open == nullptr || info->size != 32 || page < 1 ||
      page > static_cast<int>(open->document.pages.size())) {
    return Record(line, kDwInvalidArgument);
  }
  // Counts the page's top-level annotations; nested ones show up in childCount of
  // DwGetAnnotationInfo.
  info->annotationCount = static_cast<std::int32_t>(
      open->document.pages[page - 1].annotations.size());
  return Record(line, 0);
}

DwResult ScriptedDocumentLibrary::DwExtractPage(DwDocument document,
                                                std::int32_t page,
                                                const char* path, void*) {
  std::string line = "DwExtractPage doc=" + std::to_string(document) +
                     " page=" + std::to_string(page) + " path=" + path;
  if (DwResult r = Scripted("DwExtractPage")) return Record(line, r);
  OpenDocument* open = Find(document);
  if (open == nullptr || page < 1 ||
      page > static_cast<int>(open->document.pages.size())) {
    return Record(line, kDwInvalidArgument);
  }
  // An entry already at that path is refused and keeps its content.
  if (files_.Exists(path)) return Record(line, kDwFileExists);
  // The file is made in a folder that must be there; a name without a
  // folder is made in the current one.
  std::string folder = SplitPathMbcs(path).Folder();
  if (!folder.empty() && !files_.IsDirectory(folder)) {
    return Record(line, kDwFileNotFound);
  }
  // Makes a one-page document from the open copy, so unsaved edits of that page are included.
  files_.files[path] = FakeDocument{{open->document.pages[page - 1]}};
  return Record(line, 0);
}

DwResult ScriptedDocumentLibrary::DwSaveDocument(DwDocument document, void*) {
  std::string line = "DwSaveDocument doc=" + std::to_string(document);
  if (DwResult r = Scripted("DwSaveDocument")) return Record(line, r);
  OpenDocument* open = Find(document);
  if (open == nullptr) return Record(line, kDwInvalidArgument);
  if (!open->editable) return Record(line, kDwAccessDenied);
  // The document stays open, and a file deleted from the map since the opening is made again.
  files_.files[open->path] = open->document;
  return Record(line, 0);
}

// Lists one level at a time: parent 0 means the page's own list, another value the children of
// that annotation. To walk a whole tree, a caller asks for index 1 to childCount with the handle
// just received as parent.
DwResult ScriptedDocumentLibrary::DwGetAnnotationInfo(
    DwDocument document, std::int32_t page, DwAnnotation parent,
    std::int32_t index, DwAnnotationInfo* info, void*) {
  std::string line = "DwGetAnnotationInfo doc=" + std::to_string(document) +
                     " page=" + std::to_string(page) +
                     " parent=" + std::to_string(parent) +
                     " index=" + std::to_string(index);
  if (DwResult r = Scripted("DwGetAnnotationInfo")) return Record(line, r);
  OpenDocument* open = Find(document);
  if (open == nullptr || info->size != 32 || page < 1 ||
      page > static_cast<int>(open->document.pages.size())) {
    return Record(line, kDwInvalidArgument);
  }
  const std::vector<FakeAnnotation>* level =
      &open->document.pages[page - 1].annotations;
  const std::vector<HandleTree>* handles = &open->handles[page - 1];
  if (parent != 0) {
    // The parent must be an annotation of that page.
    std::optional<Location> at = Locate(parent);
    // Locate searches all open documents, so a handle from another document or page has to be
    // turned away here. at->page counts from 0, page from 1.
    if (!at || at->document != document ||
        at->page != static_cast<std::size_t>(page - 1)) {
      return Record(line, kDwInvalidArgument);
    }
    level = &AnnotationAt(*at).children;
    handles = &HandlesAt(*at).children;
  }
  if (index < 1 || index > static_cast<int>(level->size())) {
    return Record(line, kDwInvalidArgument);
  }
  const FakeAnnotation& a = (*level)[index - 1];
  // Valid because level and handles were moved to the same place together.
  DwAnnotation handle = (*handles)[index - 1].handle;
  info->handle = handle;
  info->type = a.type;
  info->childCount = static_cast<std::int32_t>(a.children.size());
  return Record(line + " handle=" + std::to_string(handle), 0);
}

DwResult ScriptedDocumentLibrary::DwGetAnnotationAttribute(
    DwAnnotation annotation, const char* name, void* buffer, std::int32_t size,
    void*) {
  std::string line = "DwGetAnnotationAttribute handle=" +
                     std::to_string(annotation) + " name=" + name +
                     " size=" + std::to_string(size);
  if (DwResult r = Scripted("DwGetAnnotationAttribute")) return Record(line, r);
  std::optional<Location> at = Locate(annotation);
  if (!at) return Record(line, kDwInvalidArgument);
  const FakeAnnotation* a = &AnnotationAt(*at);
  // An annotation without a fill color answers just as an unknown attribute name does.
  if (std::strcmp(name, FILL_COLOR_ATTRIBUTE) != 0 || !a->fillColor) {
    return Record(line, kDwInvalidArgument);
  }
  std::uint32_t value = *a->fillColor;
  // Copies at most the 4 bytes of the value and no more than size. A negative size is made 0
  // first, as the cast would turn it into a huge count.
  std::memcpy(buffer, &value,
              std::min<std::size_t>(sizeof value, static_cast<std::size_t>(
                                                      size < 0 ? 0 : size)));
  return Record(line, 0);
}

DwResult ScriptedDocumentLibrary::DwRemoveAnnotation(DwDocument document,
                                                     DwAnnotation annotation,
                                                     void*) {
  std::string line = "DwRemoveAnnotation doc=" + std::to_string(document) +
                     " handle=" + std::to_string(annotation);
  if (DwResult r = Scripted("DwRemoveAnnotation")) return Record(line, r);
  OpenDocument* open = Find(document);
  if (open == nullptr) return Record(line, kDwInvalidArgument);
  // Checked before the handle, so a document not opened for editing answers kDwAccessDenied even
  // for an unknown annotation.
  if (!open->editable) return Record(line, kDwAccessDenied);
  std::optional<Location> at = Locate(annotation);
  if (!at || at->document != document) return Record(line, kDwInvalidArgument);
  // The annotation goes with its children and their handles; the later ones
  // of its list move up one index.
  std::vector<FakeAnnotation>* level =
      &open->document.pages[at->page].annotations;
  std::vector<HandleTree>* handles = &open->handles[at->page];
  // Stops one level short of the annotation, at the list that holds it: for {2, 0} that is the
  // children of entry 2, where entry 0 is then erased.
  for (std::size_t i = 0; i + 1 < at->indices.size(); ++i) {
    level = &(*level)[at->indices[i]].children;
    handles = &(*handles)[at->indices[i]].children;
  }
  level->erase(level->begin() + static_cast<std::ptrdiff_t>(at->indices.back()));
  // The same index must go from both lists, or the handles behind it would name the wrong
  // annotations.
  handles->erase(handles->begin() +
                 static_cast<std::ptrdiff_t>(at->indices.back()));
  return Record(line, 0);
}

DwResult ScriptedDocumentLibrary::DwInsertDocument(DwDocument document,
                                                   std::int32_t position,
                                                   const char* path, void*) {
  std::string line = "DwInsertDocument doc=" + std::to_string(document) +
                     " position=" + std::to_string(position) +
                     " path=" + path;
  if (DwResult r = Scripted("DwInsertDocument")) return Record(line, r);
  OpenDocument* open = Find(document);
  if (open == nullptr) return Record(line, kDwInvalidArgument);
  if (!open->editable) return Record(line, kDwAccessDenied);
  auto& pages = open->document.pages;
  // position is the number the first inserted page will have: in a document of 3 pages, 1 puts it
  // in front and 4 at the end.
  if (position < 1 || position > static_cast<int>(pages.size()) + 1) {
    return Record(line, kDwInvalidArgument);
  }
  // Reads the file map, so unsaved edits in an open copy of that path are not inserted.
  auto file = files_.files.find(path);
  if (file == files_.files.end()) return Record(line, kDwFileNotFound);
  // Inserted pages get handles of their own.
  std::vector<std::vector<HandleTree>> handles;
  for (const FakePage& page : file->second.pages) {
    handles.push_back(NewHandles(page.annotations));
  }
  // The source pages belong to the file map, not to this vector, so a document can be inserted
  // into itself from its own path.
  pages.insert(pages.begin() + (position - 1), file->second.pages.begin(),
               file->second.pages.end());
  // Goes in at the same index as the pages. Pages further back keep their handles, and Locate
  // finds them under their new numbers.
  open->handles.insert(open->handles.begin() + (position - 1), handles.begin(),
                       handles.end());
  return Record(line, 0);
}

}  // namespace limesifter::testing
