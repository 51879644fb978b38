/*
 * Prints the main help, one subcommand's help and the version to standard output. Texts from the
 * subcommand table may hold {part} placeholders; Expand fills them with the host's words, then
 * PrintWrapped breaks the result into lines. Both option and subcommand lists first measure their
 * left column, then pass each padded entry to PrintWrapped as the start of its first line, with
 * spaces of equal width for the lines that follow.
 */
#include "host/help.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/host_platform.h"
#include "host/run_interruption.h"
#include "limesifter_version.h"

namespace limesifter::host {
namespace {

constexpr std::size_t kLineWidth = 79;

// Columns a UTF-8 text takes: two for East Asian wide characters.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Each character counts once, at its lead byte: the six bytes of "付箋" make four columns.
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    columns += c >= 0xE3 && c <= 0xEF ? 2 : 1;  // U+3000..U+FFFF, roughly
  }
  return columns;
}

// The text with each {part} replaced by the platform's words.
std::string Expand(std::string text) {
  const HostDescription& host = ThisHost();
  const std::pair<const char*, const char*> parts[] = {
      {"{module}", host.module},       {"{loading}", host.loading},
      {"{arguments}", host.arguments}, {"{messages}", host.messages},
      {"{dialog}", host.dialog},       {"{store}", host.store},
      {"{interrupted}", InterruptedRunStatuses()}};
  for (const auto& [name, words] : parts) {
    // The search restarts at the beginning after each replacement, so words put in are searched as
    // well. Words that contained their own placeholder would keep this loop from ending.
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
      text.replace(at, std::char_traits<char>::length(name), words);
    }
  }
  return text;
}

// Prints the paragraphs of `text` (blank-line separated) filled to the line
// width; the first line starts with `first`, the others with `indent`.
void PrintWrapped(const std::string& text, const std::string& first,
                  const std::string& indent) {
  std::string line = first;
  bool line_has_words = false;
  auto flush = [&] {
    std::printf("%s\n", line.c_str());
    line = indent;
    line_has_words = false;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, 2, "\n\n") == 0) {
      flush();
      std::printf("\n");
      at += 2;
      continue;
    }
    // A "quoted" text stays on one line.
    std::size_t end = at;
    // With no closing quote, find answers npos and the minimum makes the rest of the text one
    // word. Otherwise the next search starts at the closing quote, so punctuation right after it
    // stays attached.
    if (text[at] == '"') end = std::min(text.find('"', at + 1), text.size());
    end = std::min(text.find_first_of(" \n", end), text.size());
    const std::string word = text.substr(at, end - at);
    // One space or newline is stepped over, but a blank line is left for the next round to see. In
    // "a\n\nb" the position stays at 1 after "a", and the paragraph break then moves it to 3.
    at = end < text.size() && text.compare(end, 2, "\n\n") != 0 ? end + 1 : end;
    if (word.empty()) continue;
    // The 1 is the space before the word. A line without words takes its first word whatever the
    // length, so a word wider than the line overflows instead of leaving an empty line above it.
    if (line_has_words && Columns(line) + 1 + Columns(word) > kLineWidth) flush();
    if (line_has_words) line += ' ';
    line += word;
    line_has_words = true;
  }
  // An empty text prints nothing, not even `first`.
  if (line_has_words) flush();
}

std::string OptionColumn(const Option& option) {
  std::string column = std::string("      ") + option.name;
  if (option.value != nullptr) column += std::string(" ") + option.value;
  return column;
}

}  // namespace

void PrintMainHelp() {
  std::printf(
      "Usage: limesifter SUBCOMMAND [OPTION]... [ARGUMENT]...\n"
      "  or:  limesifter help [SUBCOMMAND]\n"
      "  or:  limesifter --help | --version\n");
  // Placeholders are expanded before wrapping, so that lines are measured with the words that are
  // really printed.
  PrintWrapped(
      Expand("Calls the LimeSifter plug-in as the document system does. It "
             "loads {module} (beside this program, or the file that "
             "LIMESIFTER_PLUGIN names) {loading}. {arguments}; an argument without "
             "such a form is refused before anything runs. The plug-in shows "
             "its messages {messages}. Profiles are kept in {store}."),
      "", "");
  std::printf("\nSubcommands:\n");
  // The summaries start in one column; a usage too long for it stands on a
  // line of its own.
  constexpr std::size_t kLongestBeside = 36;
  std::size_t width = 0;
  for (const Subcommand& s : Subcommands()) {
    const std::size_t size = std::string(s.name).size() + 1 +
                             std::string(s.synopsis).size();
    // A longer usage does not widen the column for the others. If the widest that counts is 30,
    // the indent is 34: two spaces in front and two behind.
    if (size <= kLongestBeside) width = std::max(width, size);
  }
  const std::string indent(2 + width + 2, ' ');
  for (const Subcommand& s : Subcommands()) {
    std::string usage = "  " + std::string(s.name) + " " + s.synopsis;
    // True just for usages left out of the width. With a width of 30, a usage of 37 makes 39
    // characters against a limit of 32 and is printed alone; the cleared string is then padded to
    // the full indent, so its summary starts in the common column.
    if (usage.size() > indent.size() - 2) {
      std::printf("%s\n", usage.c_str());
      usage.clear();
    }
    usage.resize(indent.size(), ' ');
    PrintWrapped(s.summary, usage, indent);
  }
  std::printf(
      "\nEach subcommand takes -h and --help, and \"--\" to end its options.\n"
      "\nEnvironment:\n%s\n",
      ThisHost().environment);
  PrintWrapped(
      "Exit status: 0 done, 1 failed (run: a document failed), 2 usage "
      "error, 3 the profile store cannot be used (clone, commands, options "
      "--show and --set); each subcommand's help says more.",
      "", "");
}

void PrintSubcommandHelp(const Subcommand& s) {
  std::string synopsis = s.synopsis;
  std::printf("Usage: limesifter %s%s%s\n", s.name, synopsis.empty() ? "" : " ",
              synopsis.c_str());
  PrintWrapped(Expand(s.description), "", "");
  std::vector<std::pair<std::string, std::string>> rows;
  for (const OptionHelp& option : s.options) {
    rows.emplace_back(OptionColumn(option.option), option.help);
  }
  // Added for every subcommand, since ParseArguments handles these two itself, before it looks at
  // the table of known options.
  rows.emplace_back("  -h, --help", "print this help and exit");
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  std::printf("\nOptions:\n");
  for (auto& [column, help] : rows) {
    // The two extra spaces keep even the widest option apart from its help.
    column.resize(width + 2, ' ');
    PrintWrapped(help, column, std::string(width + 2, ' '));
  }
  std::printf("\n");
  PrintWrapped(Expand(std::string("Exit status: ") + s.exit_status), "", "");
}

int ShowHelp(const Invocation& call) {
  const std::vector<std::string>& operands = call.args.operands;
  if (operands.empty()) {
    PrintMainHelp();
    return kExitOk;
  }
  // An operand too many or an unknown name is a usage error, and no help is printed before it.
  if (operands.size() > 1) return UsageError("help takes one SUBCOMMAND at most");
  const Subcommand* subcommand = FindSubcommand(operands[0]);
  if (subcommand == nullptr) {
    return UsageError("unknown subcommand '" + operands[0] + "' (see --help)");
  }
  PrintSubcommandHelp(*subcommand);
  return kExitOk;
}

void PrintVersion() { std::printf("limesifter %s\n", LIMESIFTER_VERSION_TEXT); }

}  // namespace limesifter::host
