// The shared fakes (tests/fakes) as the exports meet them while their
// allocations fail: each wrapper passes every call to its fake with the
// failing allocator paused, since what a fake allocates to record a call or
// keep a value stands for the system's memory, not the plug-in's. Without
// the pause the failures would land in the fakes' bookkeeping (a log line
// left unwritten, a key that no longer closes) rather than in the plug-in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/file_system.h"
#include "core/ports/message_box.h"
#include "core/ports/options_dialog_backend.h"
#include "core/ports/registry.h"
#include "standin/standin_files.h"
#include "tests/oom/failing_allocator.h"

namespace limesifter::testing {

class PausedRegistry final : public Registry {
 public:
  explicit PausedRegistry(Registry& fake) : fake_(fake) {}

  RegResult OpenKey(const char* path, RegAccess access, RegKey* key) override {
    oom::Paused paused;
    return fake_.OpenKey(path, access, key);
  }
  RegResult CreateKey(const char* path, RegKey* key) override {
    oom::Paused paused;
    return fake_.CreateKey(path, key);
  }
  RegResult QueryValue(RegKey key, const char* name, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* size) override {
    oom::Paused paused;
    return fake_.QueryValue(key, name, type, data, size);
  }
  RegResult SetValue(RegKey key, const char* name, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t size) override {
    oom::Paused paused;
    return fake_.SetValue(key, name, type, data, size);
  }
  RegResult DeleteValue(RegKey key, const char* name) override {
    oom::Paused paused;
    return fake_.DeleteValue(key, name);
  }
  RegResult CloseKey(RegKey key) override {
    oom::Paused paused;
    return fake_.CloseKey(key);
  }
  RegResult DeleteKey(const char* path) override {
    oom::Paused paused;
    return fake_.DeleteKey(path);
  }
  bool BeginExclusive() override {
    oom::Paused paused;
    return fake_.BeginExclusive();
  }
  void EndExclusive() override {
    oom::Paused paused;
    fake_.EndExclusive();
  }

 private:
  Registry& fake_;
};

class PausedMessageBoxes final : public MessageBoxes {
 public:
  explicit PausedMessageBoxes(MessageBoxes& fake) : fake_(fake) {}

  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override {
    oom::Paused paused;
    fake_.ShowMessageBox(caption, text);
  }

 private:
  MessageBoxes& fake_;
};

class PausedDialogs final : public DialogBackend {
 public:
  explicit PausedDialogs(DialogBackend& fake) : fake_(fake) {}

  DialogOutcome RunOptionsDialog(void* parent, bool checked) override {
    oom::Paused paused;
    return fake_.RunOptionsDialog(parent, checked);
  }

 private:
  DialogBackend& fake_;
};

// Closing a temporary area is the one call that also allocates on the
// plug-in's account (see CloseTempArea in the source).
class PausedFileSystem final : public FileSystem {
 public:
  explicit PausedFileSystem(FileSystem& fake) : fake_(fake) {}

  bool Exists(const std::string& path) override {
    oom::Paused paused;
    return fake_.Exists(path);
  }
  bool DeleteFile(const std::string& path) override {
    oom::Paused paused;
    return fake_.DeleteFile(path);
  }
  std::string CurrentDirectory() override {
    oom::Paused paused;
    return fake_.CurrentDirectory();
  }
  char PathSeparator() override {
    oom::Paused paused;
    return fake_.PathSeparator();
  }
  std::vector<std::string> TempDirectoryCandidates(
      const std::string& folder) override {
    oom::Paused paused;
    return fake_.TempDirectoryCandidates(folder);
  }
  bool CanHoldTempFiles(const std::string& dir) override {
    oom::Paused paused;
    return fake_.CanHoldTempFiles(dir);
  }
  std::optional<std::string> OpenTempArea(const std::string& dir) override {
    oom::Paused paused;
    return fake_.OpenTempArea(dir);
  }
  void CloseTempArea(const std::string& area) override;
  std::uint32_t TempNameSeed() override {
    oom::Paused paused;
    return fake_.TempNameSeed();
  }

 private:
  FileSystem& fake_;
};

// The stand-in library's files kept by a fake. What the library reads into
// its memory and the bytes it makes for a file are its own work, and those
// allocations count (their failures come back from the library as result
// codes); finding and keeping the files is the fake's.
class PausedDocumentFiles final : public standin::DocumentFiles {
 public:
  explicit PausedDocumentFiles(standin::DocumentFiles& fake) : fake_(fake) {}

  DwResult Read(const std::string& path, std::string* bytes,
                std::unique_ptr<standin::HeldFile>* held) override;
  DwResult Create(const std::string& path,
                  const standin::FileWriter& write) override;
  DwResult Replace(const std::string& path, standin::HeldFile* held,
                   const standin::FileWriter& write) override;

 private:
  standin::DocumentFiles& fake_;
};

}  // namespace limesifter::testing
