#include "tests/fakes/scripted_document_library.h"

#include <cstring>

namespace limesifter::testing {
namespace {

std::string Hex(DwResult r) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(r));
  return text;
}

}  // namespace

void ScriptedDocumentLibrary::FailCall(const std::string& operation, int nth,
                                       DwResult code) {
  failures_[{operation, nth}] = code;
}

void ScriptedDocumentLibrary::FailFrom(const std::string& operation, int nth,
                                       DwResult code) {
  failures_from_[operation] = {nth, code};
}

std::vector<std::string> ScriptedDocumentLibrary::Calls(
    const std::vector<std::string>& ops) const {
  std::vector<std::string> calls;
  for (const std::string& line : log_) {
    std::string op = line.substr(0, line.find(' '));
    for (const std::string& wanted : ops) {
      if (op == wanted) {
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

std::vector<std::string> ScriptedDocumentLibrary::OpenDocuments() const {
  std::vector<std::string> paths;
  for (const auto& [handle, open] : open_) paths.push_back(open.path);
  return paths;
}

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

FakeAnnotation* ScriptedDocumentLibrary::Resolve(const AnnotationRef& ref) {
  OpenDocument* open = Find(ref.document);
  if (open == nullptr || ref.page < 1 ||
      ref.page > static_cast<int>(open->document.pages.size())) {
    return nullptr;
  }
  std::vector<FakeAnnotation>* level =
      &open->document.pages[ref.page - 1].annotations;
  FakeAnnotation* found = nullptr;
  for (int index : ref.indices) {
    if (index < 0 || index >= static_cast<int>(level->size())) return nullptr;
    found = &(*level)[index];
    level = &found->children;
  }
  return found;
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
  open_[handle] = OpenDocument{path, mode->access == kOpenForEditing,
                               file->second};
  *document = handle;
  return Record(line + " doc=" + std::to_string(handle), 0);
}

DwResult ScriptedDocumentLibrary::DwCloseDocument(DwDocument document,
                                                  void*) {
  std::string line = "DwCloseDocument doc=" + std::to_string(document);
  if (DwResult r = Scripted("DwCloseDocument")) return Record(line, r);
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
  if (open == nullptr || info->size != 32 || page < 1 ||
      page > static_cast<int>(open->document.pages.size())) {
    return Record(line, kDwInvalidArgument);
  }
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
  if (files_.Exists(path)) return Record(line, kDwFileExists);
  files_.files[path] = FakeDocument{{open->document.pages[page - 1]}};
  return Record(line, 0);
}

DwResult ScriptedDocumentLibrary::DwSaveDocument(DwDocument document, void*) {
  std::string line = "DwSaveDocument doc=" + std::to_string(document);
  if (DwResult r = Scripted("DwSaveDocument")) return Record(line, r);
  OpenDocument* open = Find(document);
  if (open == nullptr) return Record(line, kDwInvalidArgument);
  if (!open->editable) return Record(line, kDwAccessDenied);
  files_.files[open->path] = open->document;
  return Record(line, 0);
}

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
  AnnotationRef ref{document, page, {}};
  const std::vector<FakeAnnotation>* level =
      &open->document.pages[page - 1].annotations;
  if (parent != 0) {
    auto it = annotations_.find(parent);
    FakeAnnotation* p = it == annotations_.end() ? nullptr : Resolve(it->second);
    if (p == nullptr) return Record(line, kDwInvalidArgument);
    ref.indices = it->second.indices;
    level = &p->children;
  }
  if (index < 1 || index > static_cast<int>(level->size())) {
    return Record(line, kDwInvalidArgument);
  }
  ref.indices.push_back(index - 1);
  DwAnnotation handle = next_annotation_++;
  annotations_[handle] = ref;
  const FakeAnnotation& a = (*level)[index - 1];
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
  auto it = annotations_.find(annotation);
  FakeAnnotation* a = it == annotations_.end() ? nullptr : Resolve(it->second);
  if (a == nullptr) return Record(line, kDwInvalidArgument);
  if (std::strcmp(name, FILL_COLOR_ATTRIBUTE) != 0 || !a->fillColor) {
    return Record(line, kDwInvalidArgument);
  }
  std::uint32_t value = *a->fillColor;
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
  auto it = annotations_.find(annotation);
  if (open == nullptr || it == annotations_.end() ||
      it->second.document != document || Resolve(it->second) == nullptr) {
    return Record(line, kDwInvalidArgument);
  }
  if (!open->editable) return Record(line, kDwAccessDenied);
  AnnotationRef ref = it->second;
  std::vector<FakeAnnotation>* level =
      &open->document.pages[ref.page - 1].annotations;
  for (std::size_t i = 0; i + 1 < ref.indices.size(); ++i) {
    level = &(*level)[ref.indices[i]].children;
  }
  level->erase(level->begin() + ref.indices.back());
  annotations_.erase(it);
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
  auto file = files_.files.find(path);
  if (file == files_.files.end()) return Record(line, kDwFileNotFound);
  auto& pages = open->document.pages;
  if (position < 1 || position > static_cast<int>(pages.size()) + 1) {
    return Record(line, kDwInvalidArgument);
  }
  pages.insert(pages.begin() + (position - 1), file->second.pages.begin(),
               file->second.pages.end());
  return Record(line, 0);
}

}  // namespace limesifter::testing
