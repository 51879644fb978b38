#include "host/run_watch.h"

#include <mutex>

namespace limesifter::host {
namespace {

constexpr char kDone[] = "Done.";
constexpr char kNoProfile[] = "Error: failed to get mydata for ";

// One run at a time; the observers may be called from another thread than
// the one that started the run (a message-box watcher).
struct Watch {
  std::mutex mutex;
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
  std::lock_guard<std::mutex> lock(watch.mutex);
  watch.documents = documents;
  watch.next = 0;
  watch.current = nullptr;
  watch.failure_shown = false;
}

void NoteDocumentOpened(const std::string& plugin_path) {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> lock(watch.mutex);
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
  std::lock_guard<std::mutex> lock(watch.mutex);
  watch.failure_shown = true;
}

std::string MessageLinePrefix(const std::string& utf8_text) {
  if (!IsFailureMessage(utf8_text)) return std::string();
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> lock(watch.mutex);
  return watch.current != nullptr ? watch.current->shown_name + ": "
                                  : std::string();
}

bool FailureShown() {
  Watch& watch = TheWatch();
  std::lock_guard<std::mutex> lock(watch.mutex);
  return watch.failure_shown;
}

}  // namespace limesifter::host
