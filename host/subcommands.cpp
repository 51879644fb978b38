/*
 * Holds the host's command table: one entry ties a word typed by the user to the function that
 * runs it, the options it accepts and the text of its help. The table is constant data built on
 * first use, and the lookup and the option list are both derived from it, so a new subcommand is
 * added by adding an entry. A name is resolved to a pointer into the table; through that entry a
 * caller reaches the handler, which takes the Invocation and returns an int. The texts still carry
 * placeholders in braces, such as {store}, which are stored here unexpanded.
 */
#include "host/subcommands.h"

namespace limesifter::host {

// Strips the help texts from the entry's options and keeps their order. For "icon" the result is
// --png with "FILE", then --small with a null second field; for "sample" or "clone" it is empty.
// The null marks an option that takes no value: EditOptions tests --show with Has alone, but reads
// --set, listed with "on|off", through Value.
std::vector<Option> Subcommand::KnownOptions() const {
  std::vector<Option> known;
  // Copies the Option out of the table, so the caller may change or extend its list without
  // touching the shared entry.
  for (const OptionHelp& option : options) known.push_back(option.option);
  return known;
}

// The table lives in a function-local static: the first call builds it, in a thread-safe way, and
// later calls return the same object. Being const, it never reallocates, so pointers and
// references to its entries hold until static destruction at exit.
const std::vector<Subcommand>& Subcommands() {
  // Initializers are positional, in the order of Subcommand's fields: name, handler, synopsis,
  // summary, description, options, exit statuses. Several neighbours are plain strings, so two
  // swapped ones still compile. Adjacent literals join into one string; the comma alone ends a
  // field. Statuses and the clone names LimeSifter00 to LimeSifter09 are prose, not computed from
  // the handlers or kCloneSlots, and have to be edited along with them.
  static const std::vector<Subcommand> subcommands = {
      {"sample", WriteSamples, "[--] DIR", "write the sample documents into DIR",
       "Writes the demo's sample documents into DIR, made when missing: "
       "marked.xdw (lime markers on pages 2, 5 and 9), unmarked.xdw, "
       "報告書.xdw (a marker on page 2) and not-a-document.xdw. Files of the "
       "same names are replaced. Prints one line per file.",
       {},
       "0 written, 1 a file could not be written, 2 usage error."},

      {"run", RunCommand, "[--command NAME] [--] FILE...",
       "run the command over the documents",
       "Runs the command over the documents FILE..., as the document system "
       "does when the user runs it on a selection: each document NAME.xdw with "
       "marked pages gets NAME-抽出.xdw beside it, holding those pages; an "
       "existing file of that name is left alone.\n\n"
       "The plug-in reports each failure as a message, and its last message "
       "is \"Done.\"; messages appear {messages}. It answers the host "
       "\"done\" whatever became of the documents: the host tells a failed "
       "one by the messages. Every message is a failure but \"Done.\" and "
       "\"Error: failed to get mydata for NAME\", which the first run of a "
       "command shows: it has no profile yet (see options --set) and runs "
       "with the markers kept. A document without marked pages gets no "
       "output and no message.",
       {{{"--command", "NAME"},
         "the command to run, whose profile says whether the markers are "
         "removed (default: the enumerated command)"}},
       "0 the plug-in ran over the files and showed no failure; 1 it showed "
       "one (a document failed: see its message), or it cannot be loaded, "
       "enumerates no command or refuses the selection; 2 usage "
       "error{interrupted}."},

      {"show", ShowDocument, "[--] FILE", "print a document, markers flagged",
       "Prints the stand-in document FILE: its pages, their content and "
       "annotation tree, with \"[lime marker]\" after each lime marker.",
       {},
       "0 printed, 1 FILE cannot be read or is not a document, 2 usage "
       "error."},

      {"commands", ListCommands, "[--files N]",
       "print what the plug-in answers the host, and the commands' options",
       "Prints what the document system asks the plug-in: the command it "
       "enumerates, its fixed answers, and whether a selection of N files "
       "can be run. Then the commands' options, from their profiles in "
       "{store}: \"option: WORD\" for the enumerated command and "
       "\"clone: NAME WORD\" for each clone that exists, WORD being on (the "
       "markers are removed), off (kept) or none (no profile yet: kept).",
       {{{"--files", "N"}, "the number of files selected (default 1)"}},
       "0 printed, 1 the plug-in cannot be loaded or enumerates no command, "
       "2 usage error, 3 the profile store cannot be read."},

      {"icon", WriteIcon, "[--small] --png FILE [--] NAME",
       "write the icon of the command named NAME (LimeSifter, ...) as a PNG",
       "Writes the icon that the plug-in hands out for the command NAME into "
       "FILE as a PNG.\n\n"
       "A command has two names, and the document system asks for the icon "
       "by the first: the command's own name, LimeSifter (a clone's: "
       "LimeSifter00 to LimeSifter09), which gets the icon, as every name "
       "that begins with \"LimeSifter\" does; and the name that it shows "
       "beside the icon, ライムシフター, which the plug-in enumerates (what "
       "'limesifter commands' prints) and which gets none.",
       {{{"--png", "FILE"}, "the PNG file to write"},
        {{"--small", nullptr},
         "the 16 x 16 icon (default: the standard size, 32 x 32)"}},
       "0 written, 1 NAME gets no icon or FILE cannot be written, 2 usage "
       "error."},

      {"options", EditOptions, "[--command NAME] [--show | --set on|off]",
       "edit a command's options in its dialog, or show or set them",
       "Shows the options dialog of the command and stores its outcome in "
       "the command's profile: with OK the state of the check box (remove "
       "the markers), otherwise the option as it was.\n\n"
       "The dialog is shown {dialog}\n\n"
       "With --show or --set there is no dialog, and no terminal is needed: "
       "--show prints the option, on (the markers are removed), off (kept) "
       "or none (no profile yet, or no store at all: kept), and makes "
       "nothing; --set stores it in the command's "
       "profile, in the same place the dialog does, keeping the profile's "
       "other bits.",
       {{{"--command", "NAME"},
         "the command whose options to edit (default: the enumerated "
         "command)"},
        {{"--show", nullptr}, "print the option: on, off or none"},
        {{"--set", "on|off"}, "store the option: on removes the markers"}},
       "0 the plug-in was asked (it does not tell whether the dialog was "
       "shown or how it was closed), or the option was printed or stored. "
       "1 the dialog cannot be shown at all (nothing is asked or stored), or "
       "the plug-in cannot be loaded. 2 usage error. 3 the profile store "
       "cannot be read or written (--show, --set)."},

      {"clone", MakeClone, "", "make a clone; print its name",
       "Makes a new command, a clone: the lowest free of the ten names "
       "LimeSifter00 to LimeSifter09, with a profile of its own in {store}. "
       "Prints its name.",
       {},
       "0 made; 1 all ten names are taken, or the plug-in cannot be loaded; "
       "2 usage error; 3 the profile store cannot be read or written, or "
       "another process holds it locked (the line says why, as the system "
       "does)."},

      {"release", ReleaseClone, "[--] NAME",
       "drop a command: delete its profile",
       "Deletes the profile of the command NAME, a clone's or any other's; "
       "a name without a profile changes nothing. The plug-in reports no "
       "failure.",
       {},
       "0 the plug-in was asked, 1 it cannot be loaded, 2 usage error."},

      {"help", ShowHelp, "[SUBCOMMAND]",
       "print a subcommand's help, or this overview",
       "Prints the help of SUBCOMMAND, the same as 'limesifter SUBCOMMAND "
       "--help'; without one, the overview of all subcommands.",
       {},
       "0 printed, 2 usage error (an unknown SUBCOMMAND)."},
  };
  return subcommands;
}

// Linear search for an exact, case-sensitive match: "run" finds its entry, while "Run", "ru" and
// "" find none. The first match wins, so a second entry of the same name could never be reached.
const Subcommand* FindSubcommand(const std::string& name) {
  // The reference matters: with a copy, the address returned below would be that of a loop
  // variable already destroyed.
  for (const Subcommand& s : Subcommands()) {
    // Since name is a std::string, this compares characters, not pointers.
    if (name == s.name) return &s;
  }
  return nullptr;
}

}  // namespace limesifter::host
