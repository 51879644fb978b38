#include "tests/oom/paused_fakes.h"

#include <utility>

#include "standin/standin_json_print.h"

namespace limesifter::testing {
namespace {

// A writer that puts `bytes` as they are.
standin::FileWriter Putting(const std::string& bytes) {
  return [&bytes](standin::ByteSink& sink) {
    sink.Write(bytes.data(), bytes.size());
  };
}

}  // namespace

void PausedFileSystem::CloseTempArea(const std::string& area) {
  {
    oom::Paused paused;
    fake_.CloseTempArea(area);
  }
  // Releasing needs memory on a real system too (the names of the area's
  // files): this allocation counts, and its failure must not bring the
  // plug-in down.
  std::string pattern;
  pattern.reserve(260);  // a path's room
  pattern = area + "\\*";
  volatile char first = pattern[0];
  (void)first;
}

DwResult PausedDocumentFiles::Read(const std::string& path, std::string* bytes,
                                   std::unique_ptr<standin::HeldFile>* held) {
  std::string kept;
  DwResult result;
  {
    oom::Paused paused;
    result = fake_.Read(path, &kept, held);
  }
  if (!DwFailed(result)) *bytes = kept;  // into the library's memory
  return result;
}

// The bytes are made before the fake looks at the path, so that making them
// is not inside the pause.
DwResult PausedDocumentFiles::Create(const std::string& path,
                                     const standin::FileWriter& write) {
  const std::string bytes = standin::WrittenBytes(write);
  oom::Paused paused;
  return fake_.Create(path, Putting(bytes));
}

DwResult PausedDocumentFiles::Replace(const std::string& path,
                                      standin::HeldFile* held,
                                      const standin::FileWriter& write) {
  const std::string bytes = standin::WrittenBytes(write);
  oom::Paused paused;
  return fake_.Replace(path, held, Putting(bytes));
}

}  // namespace limesifter::testing
