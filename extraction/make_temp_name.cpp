#include "extraction/make_temp_name.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/ports/file_system.h"
#include "core/text/path_split.h"

namespace limesifter {
namespace {

constexpr std::size_t kMaxPathBytes = 260;  // longest path, terminator included

// The process's count of names tried.
std::atomic<unsigned> g_temp_counter{0};

// Room after the prefix for the widest number and ".xdw", whatever the seed.
bool RoomForEveryNumber(const std::string& prefix) {
  return prefix.size() + std::to_string(kMaxTempNameTries).size() + 4 <
         kMaxPathBytes;
}

// The next name under `prefix` whose ".xdw" names nothing, by the process's
// counter; nullopt when every number is taken.
std::optional<std::string> NextFreeName(FileSystem& files,
                                        const std::string& prefix) {
  const std::uint32_t seed = files.TempNameSeed();
  for (unsigned tries = 0; tries < kMaxTempNameTries; ++tries) {
    std::string name =
        prefix + std::to_string(TempNumber(seed, g_temp_counter.fetch_add(1)));
    if (!files.Exists(name + ".xdw")) return name;
  }
  return std::nullopt;
}

// A name in the area that OpenTempArea made; without one the area is closed
// again.
std::optional<TempName> NameInArea(FileSystem& files, std::string area) {
  try {
    std::string prefix = area;
    if (!EndsWithSeparator(prefix)) prefix += files.PathSeparator();
    prefix += "tmp";
    if (RoomForEveryNumber(prefix)) {
      if (std::optional<std::string> name = NextFreeName(files, prefix)) {
        return TempName(files, std::move(area), std::move(prefix),
                        std::move(*name));
      }
    }
  } catch (...) {
    // Out of memory while a name is made: the area goes all the same.
    files.CloseTempArea(area);
    throw;
  }
  files.CloseTempArea(area);
  return std::nullopt;
}

}  // namespace

TempName::TempName(FileSystem& files, std::string area, std::string prefix,
                   std::string name)
    : files_(&files),
      area_(std::move(area)),
      prefix_(std::move(prefix)),
      name_(std::move(name)) {}

TempName::TempName(TempName&& other) noexcept
    : files_(other.files_),
      area_(std::move(other.area_)),
      prefix_(std::move(other.prefix_)),
      name_(std::move(other.name_)) {
  other.files_ = nullptr;
}

TempName::~TempName() {
  // Releasing may itself need memory; a destructor must not throw.
  try {
    if (files_ != nullptr) files_->CloseTempArea(area_);
  } catch (...) {
  }
}

bool TempName::TakeNextName() {
  std::optional<std::string> next = NextFreeName(*files_, prefix_);
  if (!next) return false;
  name_ = std::move(*next);
  return true;
}

unsigned TempNumber(std::uint32_t seed, unsigned step) {
  // Fibonacci hashing to 15 bits: ids that follow one another (Windows hands
  // them out in fours) start well over a thousand names apart.
  const unsigned start = static_cast<std::uint32_t>(seed * 2654435761u) >> 17;
  return (start + step % kMaxTempNameTries) % kMaxTempNameTries + 1;
}

std::string ChooseTempDirectory(FileSystem& files, const std::string& folder) {
  for (const std::string& dir : files.TempDirectoryCandidates(folder)) {
    if (files.CanHoldTempFiles(dir)) return dir;
  }
  return files.CurrentDirectory();
}

// A candidate that looks fit but where no area can be made (/proc to root on
// POSIX: access() lets root write, mkdtemp fails) is passed over like one
// that is no folder.
std::optional<TempName> MakeTempName(FileSystem& files,
                                     const std::string& folder) {
  for (const std::string& dir : files.TempDirectoryCandidates(folder)) {
    if (!files.CanHoldTempFiles(dir)) continue;
    if (std::optional<std::string> area = files.OpenTempArea(dir)) {
      return NameInArea(files, std::move(*area));
    }
  }
  if (std::optional<std::string> area =
          files.OpenTempArea(files.CurrentDirectory())) {
    return NameInArea(files, std::move(*area));
  }
  return std::nullopt;
}

}  // namespace limesifter
