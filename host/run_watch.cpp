#include "host/run_watch.h"

namespace limesifter::host {
namespace {

constexpr char kDone[] = "Done.";
constexpr char kNoProfile[] = "Error: failed to get mydata for ";

// One run at a time. Every observer is called on the thread of the run:
// the plug-in's calls run to completion there, its message boxes (and the
// Windows host's hook that reads them) and the library's calls with them.
struct Watch {
  std::vector<WatchedDocument> documents;
  std::size_t next = 0;         // the first document not opened yet
  const WatchedDocument* current = nullptr;
  bool failure_shown = false;
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

}  // namespace

bool IsFailureMessage(const std::string& utf8_text) {
  return utf8_text != kDone && utf8_text.rfind(kNoProfile, 0) != 0;
}

void WatchRun(const std::vector<WatchedDocument>& documents) {
  Watch& watch = TheWatch();
  watch.documents = documents;
  watch.next = 0;
  watch.current = nullptr;
  watch.failure_shown = false;
}

void NoteDocumentOpened(const std::string& plugin_path) {
  Watch& watch = TheWatch();
  for (std::size_t i = watch.next; i < watch.documents.size(); ++i) {
    if (watch.documents[i].plugin_path == plugin_path) {
      watch.current = &watch.documents[i];
      watch.next = i + 1;
      return;
    }
  }
}

void NoteMessage(const std::string& utf8_text) {
  if (!IsFailureMessage(utf8_text)) return;
  Watch& watch = TheWatch();
  watch.failure_shown = true;
}

std::string MessageLinePrefix(const std::string& utf8_text) {
  if (!IsFailureMessage(utf8_text)) return std::string();
  Watch& watch = TheWatch();
  return watch.current != nullptr ? watch.current->shown_name + ": "
                                  : std::string();
}

bool FailureShown() {
  Watch& watch = TheWatch();
  return watch.failure_shown;
}

}  // namespace limesifter::host
