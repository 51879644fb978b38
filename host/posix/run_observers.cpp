// The observers the native host exports for the module's message box and the
// stand-in library (each looks them up by name in the process): they tell
// the run's watch what happens inside the plug-in.
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/ports/document_library.h"
#include "standin/standin_host_observer.h"
#include "host/run_watch.h"
#include "platform/posix/terminal_message_box.h"

extern "C" {

// Answers what goes before the message's line; valid until the next call.
__attribute__((visibility("default"))) const char* limesifter_host_message(
    const char* /*caption*/, const char* text) {
  using namespace limesifter::host;
  static std::string prefix;
  try {
    NoteMessage(text);
    prefix = MessageLinePrefix(text);
  } catch (...) {  // out of memory: the line goes out as it is
    prefix.clear();
  }
  return prefix.c_str();
}

__attribute__((visibility("default"))) void limesifter_host_document_opened(
    const char* path, std::int32_t access) {
  if (access != limesifter::kOpenForReading) return;  // the output, reopened
  try {
    limesifter::host::NoteDocumentOpened(path);
  } catch (...) {
  }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&limesifter_host_message),
                             limesifter::posix::MessageObserver>);
static_assert(std::is_same_v<decltype(&limesifter_host_document_opened),
                             limesifter::standin::OpenObserver>);
