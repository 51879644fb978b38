// The platform under the exports while their allocations fail: doubles that
// stand for the system (whose memory is not the plug-in's), each counting
// what is left open, and the stand-in library over files in memory, whose
// own allocations do fail and come back as result codes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/module_identity.h"
#include "core/ports/document_library.h"
#include "core/ports/file_system.h"
#include "core/ports/message_box.h"
#include "core/ports/options_dialog_backend.h"
#include "core/ports/registry.h"
#include "standin/standin_memory_files.h"

namespace limesifter::testing {

// Profiles by key path: a key, with or without its "style".
class OomRegistry final : public Registry {
 public:
  void Put(const std::string& path, std::optional<std::uint32_t> style);
  // Whether the key exists, and its style when it has one.
  bool HasKey(const std::string& path) const;
  std::optional<std::uint32_t> Style(const std::string& path) const;
  std::size_t KeyCount() const { return keys_.size(); }
  std::size_t OpenKeys() const { return open_.size(); }
  int ExclusiveDepth() const { return exclusive_; }

  RegResult OpenKey(const char* path, RegAccess access, RegKey* key) override;
  RegResult CreateKey(const char* path, RegKey* key) override;
  RegResult QueryValue(RegKey key, const char* name, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* size) override;
  RegResult SetValue(RegKey key, const char* name, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t size) override;
  RegResult DeleteValue(RegKey key, const char* name) override;
  RegResult CloseKey(RegKey key) override;
  RegResult DeleteKey(const char* path) override;
  bool BeginExclusive() override;
  void EndExclusive() override;

 private:
  std::map<std::string, std::optional<std::uint32_t>> keys_;
  std::map<RegKey, std::string> open_;
  RegKey next_ = 1;
  int exclusive_ = 0;
};

class OomMessages final : public MessageBoxes {
 public:
  std::vector<std::string> texts;
  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override;
};

// Folders and temporary areas over the stand-in's files in memory: TMP is
// C:\Temp, which always may hold temporary files.
class OomFileSystem final : public FileSystem {
 public:
  explicit OomFileSystem(standin::MemoryDocumentFiles& files) : files_(files) {}
  int OpenAreas() const { return open_areas_; }

  bool Exists(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  std::string CurrentDirectory() override;
  char PathSeparator() override { return '\\'; }
  std::vector<std::string> TempDirectoryCandidates(
      const std::string& folder) override;
  bool CanHoldTempFiles(const std::string& dir) override;
  std::optional<std::string> OpenTempArea(const std::string& dir) override;
  void CloseTempArea(const std::string& area) override;
  std::uint32_t TempNameSeed() override { return 1; }

 private:
  standin::MemoryDocumentFiles& files_;
  int open_areas_ = 0;
};

// The options dialog answers as told, without showing anything.
class OomDialogs final : public DialogBackend {
 public:
  DialogOutcome outcome;  // kDialogFailed until told
  int runs = 0;
  DialogOutcome RunOptionsDialog(void* parent, bool checked) override;
};

class OomModule final : public ModuleIdentity {
 public:
  OomModule() : ModuleIdentity(nullptr, "C:\\Plugins\\LimeSifter.dll") {}
  static void* StandardIcon();
  static void* SmallIcon();
  void* LoadCommandIcon(bool standard_size) override;
};

// Passes every call to the library below and keeps, without allocating on
// the plug-in's account, which documents are open.
class OpenDocumentCounter final : public DocumentLibrary {
 public:
  explicit OpenDocumentCounter(DocumentLibrary& inner) : inner_(inner) {}
  std::size_t OpenDocuments() const { return open_.size(); }

  DwResult DwOpenDocument(const char* path, DwDocument* document,
                          DwOpenMode* mode) override;
  DwResult DwCloseDocument(DwDocument document, void* reserved) override;
  DwResult DwGetDocumentInfo(DwDocument document,
                             DwDocumentInfo* info) override {
    return inner_.DwGetDocumentInfo(document, info);
  }
  DwResult DwGetPageInfo(DwDocument document, std::int32_t page,
                         DwPageInfo* info) override {
    return inner_.DwGetPageInfo(document, page, info);
  }
  DwResult DwExtractPage(DwDocument document, std::int32_t page,
                         const char* path, void* reserved) override {
    return inner_.DwExtractPage(document, page, path, reserved);
  }
  DwResult DwSaveDocument(DwDocument document, void* reserved) override {
    return inner_.DwSaveDocument(document, reserved);
  }
  DwResult DwGetAnnotationInfo(DwDocument document, std::int32_t page,
                               DwAnnotation parent, std::int32_t index,
                               DwAnnotationInfo* info, void* reserved) override {
    return inner_.DwGetAnnotationInfo(document, page, parent, index, info,
                                      reserved);
  }
  DwResult DwGetAnnotationAttribute(DwAnnotation annotation, const char* name,
                                    void* buffer, std::int32_t size,
                                    void* reserved) override {
    return inner_.DwGetAnnotationAttribute(annotation, name, buffer, size,
                                           reserved);
  }
  DwResult DwRemoveAnnotation(DwDocument document, DwAnnotation annotation,
                              void* reserved) override {
    return inner_.DwRemoveAnnotation(document, annotation, reserved);
  }
  DwResult DwInsertDocument(DwDocument document, std::int32_t position,
                            const char* path, void* reserved) override {
    return inner_.DwInsertDocument(document, position, path, reserved);
  }

 private:
  DocumentLibrary& inner_;
  std::set<DwDocument> open_;
};

}  // namespace limesifter::testing
