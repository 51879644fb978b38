// The host's listing of a document, read as the library reads documents.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "standin/standin_files.h"
#include "standin/standin_tools.h"

namespace limesifter::standin {
namespace {

// Why a file cannot be read, in the system's words where it has them: the
// library refuses a folder, a pipe or a device without an error number.
std::string WhyUnreadable(const std::string& utf8_path, int error) {
  std::error_code ignored;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::u8path(utf8_path), ignored);
  if (std::filesystem::is_directory(status)) return std::strerror(EISDIR);
  if (std::filesystem::exists(status) &&
      !std::filesystem::is_regular_file(status)) {
    return "not a regular file (a pipe or a device)";
  }
  return error != 0 ? std::strerror(error) : "not allowed";
}

}  // namespace

bool DescribeDocument(const std::string& utf8_path, std::ostream& out) {
  std::string text;
  DwResult read = kDwFailure;
  int error = 0;
  try {
    errno = 0;
    read = ReadRegularFileUtf8(utf8_path, &text);
    error = errno;
  } catch (const std::exception& e) {
    out << utf8_path << ": " << e.what() << "\n";
    return false;
  }
  switch (read) {
    case 0:
      return DescribeDocumentText(utf8_path, text, out);
    case kDwBadFormat:
      out << utf8_path << ": not a stand-in document (4 GiB or more)\n";
      return false;
    default:
      out << utf8_path << ": cannot be read: " << WhyUnreadable(utf8_path, error)
          << "\n";
      return false;
  }
}

}  // namespace limesifter::standin
