#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_platform.h"
#include "host/host_text.h"
#include "host/run_watch.h"
#include "host/win32/message_box_hook.h"
#include "platform/win32/win32_registry.h"

namespace limesifter::host {
namespace {

std::string Utf8FromWide(const wchar_t* wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr,
                              nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) {
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr,
                        nullptr);
  }
  return utf8;
}

bool NonInteractive() {
  const char* mode = std::getenv("LIMESIFTER_HOST_NONINTERACTIVE");
  return mode != nullptr && std::strcmp(mode, "1") == 0;
}

// The module that holds the plug-in's functions, and with them the options
// dialog's template.
HINSTANCE PluginInstance(const PluginExports& plugin) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(plugin.ExecuteCommand),
                          &module)) {
    return nullptr;
  }
  return module;
}

// What a box says, for the run's exit status.
void NoteBox(HWND box) { NoteMessage(FromPluginText(MessageBoxHook::Text(box))); }

// The box as a line on standard error, after the document it belongs to
// when it tells of a failure, as the native host writes it.
void WriteBox(HWND box) {
  const std::string text = FromPluginText(MessageBoxHook::Text(box));
  NoteMessage(text);
  const std::string line = MessageLinePrefix(text) +
                           FromPluginText(MessageBoxHook::Caption(box)) +
                           ": " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::vector<std::string> Utf8Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareHost() {
  // UTF-8 bytes and "\n" go out as they are.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// The plug-in shows its boxes on this thread, inside the calls: the hook
// reads them there, and goes when they return. Interactively the boxes wait
// for the user; the hook only reads them, for the run's exit status.
bool WithMessageBoxesAnswered(const PluginExports& plugin,
                              const std::function<void()>& calls) {
  const bool answer = NonInteractive();
  MessageBoxHook hook(PluginInstance(plugin), answer ? WriteBox : NoteBox,
                      answer ? MessageBoxHook::Answer::kPressOk
                             : MessageBoxHook::Answer::kLeaveToTheUser);
  if (answer && !hook.Hooked()) {
    // Its boxes would wait for a user who is not there.
    std::fprintf(stderr, "limesifter: cannot hook the plug-in's message "
                         "boxes\n");
    return false;
  }
  calls();
  return true;
}

std::unique_ptr<Registry> OpenProfileStore(std::string* where) {
  *where = "the registry (HKEY_CURRENT_USER)";
  return std::make_unique<win32::Win32Registry>();
}

// The registry answers a code and keeps nothing of it.
std::string WhyProfileStoreFailed(Registry&, bool) { return std::string(); }

// The dialog is a window of its own: there is always a desktop for it.
bool DialogCanBeShown(std::string*) { return true; }

const HostDescription& ThisHost() {
  static const HostDescription host{
      "LimeSifter.dll",
      "with LoadLibraryA and finds its exports by their decorated names "
      "(_PLG_ExecuteCommand@4 and so on)",
      "UTF-8 arguments reach the plug-in in the ANSI code page (932)",
      "in message boxes; with LIMESIFTER_HOST_NONINTERACTIVE=1 each box is "
      "written to standard error as a line \"LimeSifter: <text>\" and closed "
      "with OK",
      "as a modal window of its own.",
      "the registry under HKEY_CURRENT_USER (Wine's registry under Wine)",
      "  LIMESIFTER_PLUGIN               the plug-in module to load\n"
      "  LIMESIFTER_HOST_NONINTERACTIVE  1: message boxes to standard error,\n"
      "                                  each closed with OK\n"
      "  TMP                             where temporary documents are made\n"};
  return host;
}

}  // namespace limesifter::host
