// Names for the temporary document that carries each later marked page.
#pragma once

#include <optional>
#include <string>

namespace limesifter {

class FileSystem;

constexpr std::size_t kMaxPathBytes = 260;  // longest path, terminator included
constexpr unsigned kMaxTempNameTries = 32767;

// Owns one temporary name and the place it was made in; releases that place
// when it goes.
class TempName {
 public:
  TempName(FileSystem& files, std::string dir, std::string area,
           std::string name);
  TempName(TempName&& other) noexcept;
  TempName& operator=(TempName&&) = delete;
  TempName(const TempName&) = delete;
  ~TempName();

  // "<area><separator>tmp<number>", without the ".xdw" the caller appends.
  const std::string& Name() const { return name_; }

 private:
  FileSystem* files_;
  std::string dir_;
  std::string area_;
  std::string name_;
};

// The directory: the first of the file system's temporary directory
// candidates that can hold temporary files, else the current directory. The
// number is chosen so that the name plus ".xdw" names no existing file; the
// counter lasts as long as the process.
std::optional<TempName> MakeTempName(FileSystem& files,
                                     const std::string& folder);

// The directory that MakeTempName would choose.
std::string ChooseTempDirectory(FileSystem& files, const std::string& folder);

}  // namespace limesifter
