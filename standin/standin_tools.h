// Tools for the command-line host: sample documents for the demonstration and
// a readable listing of a stand-in document. Paths here are UTF-8 and are
// used as they are. DescribeDocument reads through the system's files, and
// so is in limesifter_standin (standin_tool_files.cpp); the rest is plain
// format work.
#pragma once

#include <ostream>
#include <string>

namespace limesifter::standin {

// The sample files written by WriteSampleDocuments.
constexpr const char* kSampleMarked = "marked.xdw";
constexpr const char* kSampleUnmarked = "unmarked.xdw";
constexpr const char* kSampleJapanese = "報告書.xdw";
constexpr const char* kSampleNotADocument = "not-a-document.xdw";

// Writes into `utf8_dir` (created when missing; files of the same names are
// replaced):
//   marked.xdw      ten pages; lime markers (top-level lime sticky notes) on
//                   pages 2, 5 (two of them) and 9. Elsewhere: a sticky note
//                   of another colour (page 1), a lime annotation of another
//                   type (page 3), a lime sticky note inside another
//                   annotation's children (page 4), a sticky note without a
//                   colour (page 7): none of these marks its page.
//   unmarked.xdw    three pages, no markers.
//   報告書.xdw      three pages, a marker on page 2.
//   not-a-document.xdw  plain text.
// One line per file goes to `report`; false (after saying why) when a file
// could not be written.
bool WriteSampleDocuments(const std::string& utf8_dir, std::ostream& report);

// Lists the document's pages, their content and the annotation tree, with
// "[lime marker]" after each top-level lime sticky note. False (after saying
// why) when the file cannot be read or is not a stand-in document. Only a
// regular file is read, as the library reads one: a pipe or a device is
// refused at once, not waited for.
bool DescribeDocument(const std::string& utf8_path, std::ostream& out);

// The same for a document's text, read from `utf8_path`.
bool DescribeDocumentText(const std::string& utf8_path, const std::string& text,
                          std::ostream& out);

}  // namespace limesifter::standin
