// Runs a short script of API calls in a process of its own, for tests of what
// a process sees once: the environment hooks, what is reported at exit, and
// file permissions seen by an unprivileged user.
//
//   standin_probe [--unprivileged] COMMAND...
//
// Each COMMAND is one argument, its words separated by single blanks. N names
// the document of the N-th "open" (0 when that open failed).
//   open PATH ACCESS           pages N              count N PAGE
//   close N                    save N               extract N PAGE PATH
//   insert N POSITION PATH     remove N PAGE INDEX  (removes the INDEX-th
//                                                   top-level annotation)
//   colour N PAGE INDEX        (the %FillColor of the INDEX-th top-level
//   setenv NAME VALUE           annotation of PAGE)
// Each command prints one line: its result as 0xXXXXXXXX, then any value it
// read ("pages=3", "count=2"). Documents are not closed at the end unless the
// script closes them.
//
// --unprivileged: when started as root, continue as user and group 65534, so
// file permissions apply. Exit status 77 when that is not possible.
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "docuworks/xdwapi.h"

using limesifter::DwFailed;

namespace {

constexpr int kCannotDropPrivileges = 77;
constexpr int kUsage = 2;

std::vector<std::string> Words(const std::string& command) {
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string word; std::getline(in, word, ' ');) words.push_back(word);
  return words;
}

std::int32_t Int(const std::string& word) {
  return static_cast<std::int32_t>(std::strtol(word.c_str(), nullptr, 10));
}

void Print(DwResult result, const std::string& value = "") {
  std::printf("0x%08X%s%s\n", static_cast<unsigned>(result),
              value.empty() ? "" : " ", value.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--unprivileged") {
    first = 2;
    if (geteuid() == 0) {
      const gid_t nobody_group = 65534;
      const uid_t nobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(nobody_group) != 0 ||
          setuid(nobody) != 0 || geteuid() == 0) {
        return kCannotDropPrivileges;
      }
    }
  }
  std::vector<DwDocument> documents;
  auto doc = [&](const std::string& word) -> DwDocument {
    std::size_t n = static_cast<std::size_t>(Int(word));
    return n >= 1 && n <= documents.size() ? documents[n - 1] : 0;
  };
  for (int i = first; i < argc; ++i) {
    std::vector<std::string> w = Words(argv[i]);
    const std::string& name = w.empty() ? std::string() : w[0];
    if (name == "open" && w.size() == 3) {
      DwOpenMode mode;
      mode.access = Int(w[2]);
      DwDocument handle = 0;
      DwResult r = DwOpenDocument(w[1].c_str(), &handle, &mode);
      documents.push_back(DwFailed(r) ? 0 : handle);
      Print(r);
    } else if (name == "close" && w.size() == 2) {
      Print(DwCloseDocument(doc(w[1]), nullptr));
    } else if (name == "pages" && w.size() == 2) {
      DwDocumentInfo info;
      DwResult r = DwGetDocumentInfo(doc(w[1]), &info);
      Print(r, DwFailed(r) ? "" : "pages=" + std::to_string(info.pageCount));
    } else if (name == "count" && w.size() == 3) {
      DwPageInfo info;
      DwResult r = DwGetPageInfo(doc(w[1]), Int(w[2]), &info);
      Print(r, DwFailed(r) ? ""
                           : "count=" + std::to_string(info.annotationCount));
    } else if (name == "save" && w.size() == 2) {
      Print(DwSaveDocument(doc(w[1]), nullptr));
    } else if (name == "extract" && w.size() == 4) {
      Print(DwExtractPage(doc(w[1]), Int(w[2]), w[3].c_str(), nullptr));
    } else if (name == "insert" && w.size() == 4) {
      Print(DwInsertDocument(doc(w[1]), Int(w[2]), w[3].c_str(), nullptr));
    } else if (name == "remove" && w.size() == 4) {
      DwAnnotationInfo info;
      DwResult r = DwGetAnnotationInfo(doc(w[1]), Int(w[2]), 0, Int(w[3]),
                                       &info, nullptr);
      if (!DwFailed(r)) r = DwRemoveAnnotation(doc(w[1]), info.handle, nullptr);
      Print(r);
    } else if (name == "colour" && w.size() == 4) {
      DwAnnotationInfo info;
      DwResult r = DwGetAnnotationInfo(doc(w[1]), Int(w[2]), 0, Int(w[3]),
                                       &info, nullptr);
      std::uint32_t colour = 0;
      if (!DwFailed(r)) {
        r = DwGetAnnotationAttribute(info.handle, "%FillColor", &colour,
                                     sizeof colour, nullptr);
      }
      Print(r, DwFailed(r) ? "" : "colour=" + std::to_string(colour));
    } else if (name == "setenv" && w.size() == 3) {
      setenv(w[1].c_str(), w[2].c_str(), 1);
      Print(0);
    } else {
      std::fprintf(stderr, "standin_probe: cannot run \"%s\"\n", argv[i]);
      return kUsage;
    }
    std::fflush(stdout);
  }
  return 0;
}
