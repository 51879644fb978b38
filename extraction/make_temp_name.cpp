#include "extraction/make_temp_name.h"

#include <atomic>

#include "core/ports/file_system.h"
#include "core/text/path_split.h"

namespace limesifter {
namespace {

std::atomic<unsigned> g_temp_counter{0};

}  // namespace

TempName::TempName(FileSystem& files, std::string dir, std::string area,
                   std::string name)
    : files_(&files),
      dir_(std::move(dir)),
      area_(std::move(area)),
      name_(std::move(name)) {}

TempName::TempName(TempName&& other) noexcept
    : files_(other.files_),
      dir_(std::move(other.dir_)),
      area_(std::move(other.area_)),
      name_(std::move(other.name_)) {
  other.files_ = nullptr;
}

TempName::~TempName() {
  // Releasing may itself need memory; a destructor must not throw.
  try {
    if (files_ != nullptr) files_->CloseTempArea(dir_, area_);
  } catch (...) {
  }
}

std::string ChooseTempDirectory(FileSystem& files, const std::string& folder) {
  for (const std::string& dir : files.TempDirectoryCandidates(folder)) {
    if (files.CanHoldTempFiles(dir)) return dir;
  }
  return files.CurrentDirectory();
}

std::optional<TempName> MakeTempName(FileSystem& files,
                                     const std::string& folder) {
  std::string dir = ChooseTempDirectory(files, folder);
  std::optional<std::string> area = files.OpenTempArea(dir);
  if (!area) return std::nullopt;
  try {
    std::string prefix = *area;
    if (!EndsWithSeparator(prefix)) prefix += files.PathSeparator();
    prefix += "tmp";
    for (unsigned tries = 0; tries < kMaxTempNameTries; ++tries) {
      unsigned number = (g_temp_counter.fetch_add(1) % kMaxTempNameTries) + 1;
      std::string name = prefix + std::to_string(number);
      if (name.size() + 4 >= kMaxPathBytes) break;  // no room for ".xdw"
      if (!files.Exists(name + ".xdw")) {
        return TempName(files, std::move(dir), std::move(*area),
                        std::move(name));
      }
    }
  } catch (...) {
    // Out of memory while a name is made: the area goes all the same.
    files.CloseTempArea(dir, *area);
    throw;
  }
  files.CloseTempArea(dir, *area);
  return std::nullopt;
}

}  // namespace limesifter
