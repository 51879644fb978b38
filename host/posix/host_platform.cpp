#include <signal.h>
#include <unistd.h>

#include "host/host_platform.h"
#include "platform/posix/sqlite_registry.h"

namespace limesifter::host {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// The native message box already writes to standard error and goes on. A
// reader of that stream who goes away must not end the run half-way: writes
// to it then fail, and the run goes on to its end and its own status.
void PrepareHost() { signal(SIGPIPE, SIG_IGN); }

// The native message box already writes to standard error and goes on.
bool WithMessageBoxesAnswered(const PluginExports&,
                              const std::function<void()>& calls) {
  calls();
  return true;
}

std::unique_ptr<Registry> OpenProfileStore(std::string* where) {
  // The module's own choice of database, made from the same environment.
  const std::string path = posix::SqliteRegistry::DefaultPath();
  *where = path;
  return std::make_unique<posix::SqliteRegistry>(
      path, posix::SqliteRegistry::DefaultBusyTimeoutMs());
}

std::string WhyProfileStoreFailed(Registry& store, bool try_change) {
  auto& sqlite = static_cast<posix::SqliteRegistry&>(store);
  std::string why = sqlite.LastFailure();
  if (why.empty() && try_change) why = sqlite.TryChange();
  return why;
}

// The dialog draws on the terminal of standard input and output.
bool DialogCanBeShown(std::string* why) {
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) return true;
  *why = "the options dialog needs a terminal: standard input and output "
         "are not both one";
  return false;
}

const HostDescription& ThisHost() {
  static const HostDescription host{
      "LimeSifter.so",
      "with dlopen and finds its exports by their plain names",
      "UTF-8 arguments reach the plug-in in code page 932, in a form that "
      "converts back to the same text (iconv gives U+301C, the wave dash, "
      "the code of U+FF5E, so that a name would come back naming another "
      "file)",
      "on standard error, one line \"LimeSifter: <text>\" each; a failure "
      "met while the plug-in works on one of the documents of a run has that "
      "document's name, as given, and \": \" before it",
      "on the terminal of standard input and output, which must be large "
      "enough for it: else the dialog says the size it needs and is not "
      "shown. Tab and Shift-Tab move the focus, Space flips the box, Enter "
      "is OK, Esc cancels; the mouse works too.",
      "an SQLite database (LIMESIFTER_REGISTRY)",
      "  LIMESIFTER_PLUGIN    the plug-in module to load\n"
      "  LIMESIFTER_REGISTRY  the profile database (default:\n"
      "                       ${XDG_CONFIG_HOME:-~/.config}/LimeSifter/registry.sqlite3)\n"
      "  TMP, TMPDIR          where temporary documents are made (the first that\n"
      "                       can be written: TMP, TMPDIR, the document's folder, /tmp)\n"};
  return host;
}

}  // namespace limesifter::host
