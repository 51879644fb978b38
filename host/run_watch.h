// What the host learns while the plug-in runs the command over a selection:
// the messages it shows and, where the document library tells, which of the
// selected documents it is working on. The plug-in answers "done" whatever
// became of each document; these are how `run` tells a failed one.
//
// The platform parts report here: natively the module's message box and the
// stand-in library call the observers the host exports (host/posix/); on
// Windows the host's message-box hook calls NoteMessage for each box.
#pragma once

#include <string>
#include <vector>

namespace limesifter::host {

// True for every message but the run's closing "Done." and the
// "Error: failed to get mydata for ..." of a command without a profile yet,
// which the first run of every command shows.
bool IsFailureMessage(const std::string& utf8_text);

struct WatchedDocument {
  std::string plugin_path;  // as handed to the plug-in (code page 932)
  std::string shown_name;   // as the user gave it (UTF-8)
};

// Forgets what an earlier run left and watches one over `documents`, in the
// order they are handed to the plug-in.
void WatchRun(const std::vector<WatchedDocument>& documents);

// The library was asked to open `plugin_path` for reading. The plug-in
// opens each selected document so before anything else of its work on it,
// one document after another: the next one of that path is the one worked
// on from now.
void NoteDocumentOpened(const std::string& plugin_path);

// The plug-in showed a message box with this text (UTF-8).
void NoteMessage(const std::string& utf8_text);

// What goes before the line of a message: "<document as given>: " for a
// failure message while a selected document is worked on, else "".
std::string MessageLinePrefix(const std::string& utf8_text);

// Whether a failure message was noted since WatchRun.
bool FailureShown();

}  // namespace limesifter::host
