// The stand-in library under the shared document library suite: reached as
// the module reaches it (ApiDocumentLibrary calling the exported functions),
// and in-process (StandinDocumentLibrary, beneath an
// InstrumentedDocumentLibrary that records every call) over the system's
// files and over files in memory. Its documents are JSON files, in a fresh
// folder per test or in memory. The three environments; each is
// instantiated in a file of its own (standin_*_document_library_test.cpp),
// so that they compile apart.
#pragma once

#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/api_document_library.h"
#include "standin/standin_instrumented_library.h"
#include "standin/standin_library.h"
#include "standin/standin_memory_files.h"
#include "core/text/cp932.h"
#include "tests/contract/document_library_contract.h"
#include "tests/contract/standin_document_text.h"
#include "tests/support/posix_scratch.h"
#include "tests/support/posix_whole_file.h"

namespace limesifter::testing::contract {
namespace {

std::string Utf8(const std::string& cp932) {
  auto text = posix::Cp932ToUtf8(cp932);
  if (!text) throw std::runtime_error("text has no UTF-8 form");
  return *text;
}

// The file text of a document of these pages, as the library's files are.
std::string DocumentText(const std::vector<PageSpec>& pages) {
  return StandinDocumentText(pages, Utf8);
}

// What a document's file text holds; nullopt when it is no document.
std::optional<std::vector<PageView>> PagesOf(const std::string& text) {
  return StandinPageViews(text, [](const std::string& utf8) {
    return posix::Utf8ToCp932(utf8).value_or("?");
  });
}

// Documents as files in a scratch folder.
class ScratchFiles {
 public:
  std::string PathFor(const std::string& name) {
    return scratch_.cp932() + "/" + name;
  }
  std::string PathInMissingFolder(const std::string& name) {
    return scratch_.cp932() + "/missing/" + name;
  }
  void MakeDocument(const std::string& path,
                    const std::vector<PageSpec>& pages) {
    ASSERT_TRUE(
        WriteWholeFile(ScratchFolder::Native(path), DocumentText(pages)))
        << path;
  }
  std::optional<std::vector<PageView>> ReadBack(const std::string& path) {
    std::optional<std::string> text = FileBytes(path);
    if (!text) return std::nullopt;
    return PagesOf(*text);
  }
  std::optional<std::string> FileBytes(const std::string& path) {
    return ReadWholeFile(ScratchFolder::Native(path));
  }

 private:
  ScratchFolder scratch_{"limesifter-contract"};
};

// Through the exported functions.
class StandInEnv : public ScratchFiles {
 public:
  DocumentLibrary& library() { return api_; }

 private:
  ApiDocumentLibrary api_;
};

// In-process, over the system's files.
class InProcessStandInEnv : public ScratchFiles {
 public:
  InProcessStandInEnv() { instrumented_.RecordCalls(true); }
  DocumentLibrary& library() { return instrumented_; }

 private:
  standin::SystemDocumentFiles files_;
  standin::StandinDocumentLibrary library_{files_};
  standin::InstrumentedDocumentLibrary instrumented_{library_};
};

// In-process, over files in memory, with the plug-in's kind of paths.
class MemoryStandInEnv {
 public:
  MemoryStandInEnv() { files_.AddFolder("C:\\docs"); }
  DocumentLibrary& library() { return library_; }

  std::string PathFor(const std::string& name) { return "C:\\docs\\" + name; }
  std::string PathInMissingFolder(const std::string& name) {
    return "C:\\docs\\missing\\" + name;
  }
  void MakeDocument(const std::string& path,
                    const std::vector<PageSpec>& pages) {
    files_.Put(path, DocumentText(pages));
  }
  std::optional<std::vector<PageView>> ReadBack(const std::string& path) {
    std::optional<std::string> text = FileBytes(path);
    if (!text) return std::nullopt;
    return PagesOf(*text);
  }
  std::optional<std::string> FileBytes(const std::string& path) {
    return files_.Get(path);
  }

 private:
  standin::MemoryDocumentFiles files_;
  standin::StandinDocumentLibrary library_{files_};
};

}  // namespace
}  // namespace limesifter::testing::contract
