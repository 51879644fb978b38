// Names for the temporary document that carries each later marked page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace limesifter {

class FileSystem;

constexpr unsigned kMaxTempNameTries = 32767;

// Owns one temporary name and the place it was made in; releases that place
// when it goes.
class TempName {
 public:
  // `prefix` is "<area><separator>tmp"; `name` the prefix and a number.
  TempName(FileSystem& files, std::string area, std::string prefix,
           std::string name);
  TempName(TempName&& other) noexcept;
  TempName& operator=(TempName&&) = delete;
  TempName(const TempName&) = delete;
  ~TempName();

  // "<area><separator>tmp<number>", without the ".xdw" the caller appends.
  const std::string& Name() const { return name_; }

  // Moves on to the next free number in the same place, for a name that
  // something took after it was chosen (another run, or an entry that only
  // the making of a file finds). False when no name can be made; the name
  // then stays as it was.
  bool TakeNextName();

 private:
  FileSystem* files_;
  std::string area_;
  std::string prefix_;
  std::string name_;
};

// The number of the `step`-th name a process tries, from 0: 1 to
// kMaxTempNameTries, moving up by one with each step and wrapping around,
// from a start that the seed (FileSystem::TempNameSeed) gives. Nearby seeds
// start far apart.
unsigned TempNumber(std::uint32_t seed, unsigned step);

// The directory: the first of the file system's temporary directory
// candidates that can hold temporary files and where a place for them can be
// opened, else the current directory. The number is chosen so that the name
// plus ".xdw" names nothing that exists; the counter lasts as long as the
// process and starts from the file system's seed.
std::optional<TempName> MakeTempName(FileSystem& files,
                                     const std::string& folder);

// The first directory that MakeTempName tries: the first candidate that can
// hold temporary files, else the current directory.
std::string ChooseTempDirectory(FileSystem& files, const std::string& folder);

}  // namespace limesifter
