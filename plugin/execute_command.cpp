/*
 * Loads the command's style through MyData, then passes it with each selected path in turn to
 * ExtractMarkedPages.
 */
#include "plugin/execute_command.h"

#include <string>

#include "extraction/extract_marked_pages.h"
#include "core/ports/platform.h"
#include "profile/my_data.h"

namespace limesifter {

void ExecuteCommand(Platform& platform, const PluginCommandArgs& args) {
  MyData data(platform.registry);
  const char* name = args.commandName != nullptr ? args.commandName : "";
  // A failed read is reported but does not end the run: the files are still processed, with
  // whatever style data then holds.
  if (!data.ReadStyle(name)) {
    ShowMessage(platform, std::string("Error: failed to get mydata for ") + name);
  }
  if (args.fileCount <= 0) return;
  for (std::int32_t i = 0; i < args.fileCount; ++i) {
    ExecuteOnFile(platform, args.filePaths[i], data);
  }
  ShowMessage(platform, "Done.");
}

void ExecuteOnFile(Platform& platform, const char* path, const MyData& data) {
  ExtractMarkedPages(platform, path, data.style);
}

}  // namespace limesifter
