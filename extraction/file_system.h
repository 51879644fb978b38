// Files and directories as the extraction needs them. Paths are code-page-932
// byte strings, as the host passes them.
#pragma once

#include <optional>
#include <string>

namespace limesifter {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool IsDirectory(const std::string& path) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual std::optional<std::string> GetEnvironment(const char* name) = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual std::string RootDirectory() = 0;
  virtual char PathSeparator() = 0;

  // Where temporary names are made inside the chosen directory. Windows uses
  // the directory itself (TMP is the user's own there); POSIX makes a private
  // directory inside it for the run, since a shared TMP lets others plant
  // files under predictable names. nullopt: no such place could be made.
  virtual std::optional<std::string> OpenTempArea(const std::string& dir) = 0;
  // Releases what OpenTempArea made; `area` is what it answered.
  virtual void CloseTempArea(const std::string& dir,
                             const std::string& area) = 0;
};

}  // namespace limesifter
