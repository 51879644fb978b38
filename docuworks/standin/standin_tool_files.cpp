// The host's listing of a document, read as the library reads documents.
#include <string>

#include "docuworks/standin/standin_files.h"
#include "docuworks/standin/standin_tools.h"

namespace limesifter::standin {

// Reads the whole file first and lists it only when the read returns 0; any other result becomes
// one line that starts with the path, and false. An exception from the read becomes such a line as
// well, while DescribeDocumentText handles those from parsing and listing.
bool DescribeDocument(const std::string& utf8_path, std::ostream& out) {
  std::string text;
  DwResult read = kDwFailure;
  try {
    read = ReadRegularFileUtf8(utf8_path, &text);
  } catch (const std::exception& e) {
    out << utf8_path << ": " << e.what() << "\n";
    return false;
  }
  switch (read) {
    case 0:
      return DescribeDocumentText(utf8_path, text, out);
    case kDwCannotOpen:
      out << utf8_path
          << ": cannot be read (a folder, a pipe or a device, or not "
             "allowed)\n";
      return false;
    case kDwBadFormat:
      out << utf8_path << ": not a stand-in document (4 GiB or more)\n";
      return false;
    default:
      out << utf8_path << ": cannot be read\n";
      return false;
  }
}

}  // namespace limesifter::standin
