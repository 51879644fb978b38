// Files and directories as the extraction needs them. Paths are code-page-932
// byte strings, as the host passes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace limesifter {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Whether anything stands under `path`: a file, a folder, a link, one that
  // leads nowhere too (it would be in the way of a file made there).
  virtual bool Exists(const std::string& path) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual char PathSeparator() = 0;

  // Where temporary documents for a source in `folder` (the folder as the
  // path splits it: empty for a bare file name) may go, best first, by the
  // platform's own rule. MakeTempName takes the first that CanHoldTempFiles
  // accepts and OpenTempArea can open, else the current directory. Windows:
  // TMP, the folder, the root. POSIX: TMP, TMPDIR (the usual one there), the
  // folder (the current one for a bare name), /tmp.
  virtual std::vector<std::string> TempDirectoryCandidates(
      const std::string& folder) = 0;
  // Whether temporary documents may be made in `dir`. Windows: it is a
  // directory. POSIX: it is a directory the user may write and search, so that
  // an unwritable TMP or folder is passed over rather than failing the run.
  virtual bool CanHoldTempFiles(const std::string& dir) = 0;

  // Where temporary names are made inside the chosen directory. Windows uses
  // the directory itself (TMP is the user's own there); POSIX makes a private
  // directory inside it for the run, since a shared TMP lets others plant
  // files under predictable names. nullopt: no such place could be made.
  virtual std::optional<std::string> OpenTempArea(const std::string& dir) = 0;
  // Releases what OpenTempArea made; `area` is what it answered.
  virtual void CloseTempArea(const std::string& area) = 0;

  // A number that differs between processes running at the same time (the
  // process id) and stays the same within one: temporary names start from
  // it, so that runs side by side do not reach for the same names.
  virtual std::uint32_t TempNameSeed() = 0;
};

}  // namespace limesifter
