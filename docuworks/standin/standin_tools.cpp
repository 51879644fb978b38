/*
 * Builds sample documents in memory, writes them to a folder, and prints a listing of a document's
 * text. Each sample is put together as plain Json, dumped, and read by ParseDocument before
 * SerializeDocument makes the bytes of its file, so a sample the parser refuses is reported
 * instead of written. The listing parses its text in the same way, and both use MarkerSummary to
 * name the pages with a lime marker. Failures, exceptions included, end as a message in the given
 * stream and a false result.
 */
#include "docuworks/standin/standin_tools.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/ports/document_library.h"
#include "docuworks/standin/standin_document.h"

namespace limesifter::standin {
namespace {

namespace fs = std::filesystem;

// Colours and types of the samples' other annotations.
constexpr std::uint32_t kYellow = 8454143;    // 0x0080FFFF
constexpr std::uint32_t kSkyBlue = 16764057;  // 0x00FFCC99
constexpr std::int32_t kRectangleType = 32773;
constexpr std::int32_t kGroupType = 32790;
constexpr std::int32_t kTextType = 32775;

Json Note(std::uint32_t colour, const std::string& text) {
  Json note = Json::object();
  note["type"] = ANNOTATION_TYPE_STICKY_NOTE;
  note["attributes"] = {{FILL_COLOR_ATTRIBUTE, colour}, {"%Text", text}};
  return note;
}

Json MakeAnnotation(std::int32_t type, Json attributes) {
  Json annotation = Json::object();
  annotation["type"] = type;
  annotation["attributes"] = std::move(attributes);
  return annotation;
}

Json PageOf(Json content, std::vector<Json> annotations) {
  Json page = Json::object();
  // Null content leaves the member out altogether, which is not the same as an empty string: the
  // listing then says "(no content)". The annotations array is there even when empty.
  if (!content.is_null()) page["content"] = std::move(content);
  page["annotations"] = Json::array();
  for (Json& annotation : annotations) {
    page["annotations"].push_back(std::move(annotation));
  }
  return page;
}

std::string PageCount(std::size_t pages) {
  return std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

Json DocumentOf(const std::string& title, std::vector<Json> pages) {
  Json document = Json::object();
  document[kFormatMember] = kFormatVersion;
  document["title"] = title;
  document["pages"] = Json::array();
  for (Json& page : pages) document["pages"].push_back(std::move(page));
  return document;
}

// The pages go through the cases of the marker rule. The lime colour sits on a top-level note on
// pages 2, 5 and 9; page 3 has it on a rectangle and page 4 on a note inside a group. Pages 1, 7
// and 8 have notes of another colour or none, and pages 6 and 10 have no annotations.
Json MarkedDocument() {
  Json lime = Note(LIME_FILL_COLOR, "Take this page");
  Json group = MakeAnnotation(kGroupType, {{"%Name", "Review group"}});
  group["children"] = Json::array(
      {Note(LIME_FILL_COLOR, "Nested: does not mark the page"),
       MakeAnnotation(kTextType, {{"%Text", "Checked"}})});
  Json signed_note = Note(LIME_FILL_COLOR, "Take this page too");
  signed_note["author"] = "Sato";  // a member of no meaning to the library
  Json colourless = MakeAnnotation(ANNOTATION_TYPE_STICKY_NOTE,
                               {{"%Text", "A note without a colour"}});
  return DocumentOf(
      "Quarterly report (sample)",
      {PageOf({{"title", "Quarterly report"}, {"text", "Cover page"}},
              {Note(kYellow, "Draft: yellow, not lime")}),
       PageOf("Page 2: sales by region", {lime}),
       PageOf("Page 3: costs",
              {MakeAnnotation(kRectangleType, {{FILL_COLOR_ATTRIBUTE, LIME_FILL_COLOR}})}),
       PageOf("Page 4: staff", {group}),
       PageOf("Page 5: outlook",
              {lime, MakeAnnotation(kTextType, {{"%Text", "Important"}}),
               Note(LIME_FILL_COLOR, "Second marker on this page")}),
       PageOf("Page 6: appendix A", {}),
       PageOf("Page 7: appendix B", {colourless}),
       PageOf(Json::array({"table", Json::array({1, 2, 3})}),
              {Note(kSkyBlue, "Sky blue, not lime")}),
       PageOf("Page 9: summary", {signed_note}),
       PageOf(nullptr, {})});
}

// Lime occurs only on the rectangle of page 3, so code that looked at the colour without the type
// would find a marker here.
Json UnmarkedDocument() {
  return DocumentOf(
      "Meeting notes (sample)",
      {PageOf("Page 1: agenda", {Note(kYellow, "Yellow note")}),
       PageOf("Page 2: minutes", {}),
       PageOf("Page 3: actions",
              {MakeAnnotation(kRectangleType, {{FILL_COLOR_ATTRIBUTE, LIME_FILL_COLOR}})})});
}

Json JapaneseDocument() {
  return DocumentOf(
      "報告書 (sample)",
      {PageOf("第1ページ: 概要", {}),
       PageOf("第2ページ: 結果", {Note(LIME_FILL_COLOR, "このページを抜き出す")}),
       PageOf("第3ページ: 付録", {Note(kYellow, "黄色の付箋")})});
}

// Page numbers start at 1 and come out ascending. Only top-level annotations are looked at, and
// the break leaves a page at its first marker, so page 5 of the marked sample, with two lime
// notes, is listed once.
std::vector<int> MarkedPages(const Document& document) {
  std::vector<int> pages;
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    for (const auto& annotation : document.pages[i].annotations) {
      if (IsLimeMarker(annotation)) {
        pages.push_back(static_cast<int>(i + 1));
        break;
      }
    }
  }
  return pages;
}

// Pages 2, 5 and 9 give "lime markers on pages 2, 5, 9".
std::string MarkerSummary(const Document& document) {
  std::vector<int> pages = MarkedPages(document);
  if (pages.empty()) return "no lime markers";
  std::string text = pages.size() == 1 ? "lime marker on page " : "lime markers on pages ";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(pages[i]);
  }
  return text;
}

// The system's words for a failure ("Permission denied", "Is a directory"):
// those of the error number the failed call left, if it left one.
std::string Reason(int error) {
  return error != 0 ? ": " + std::string(std::strerror(error)) : std::string();
}

bool WriteFile(const fs::path& path, const std::string& bytes,
               std::ostream& report) {
  // A leftover error number from an earlier call would otherwise be reported as the cause of this
  // failure.
  errno = 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // Saved at once, since the write and the close below may change errno.
  const int open_error = file ? 0 : errno;
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // One test covers all three steps: after a failed open the write does nothing and the stream
  // stays failed, and close flushes what is still buffered, so a full disk may show up only here.
  if (!file) {
    report << "cannot write " << path.u8string()
           << Reason(open_error != 0 ? open_error : errno) << "\n";
    return false;
  }
  return true;
}

// Prints an annotation's line, then its children one level deeper. The listing starts at depth 2,
// so top-level lines are indented by 4 blanks and their children by 6.
void DescribeAnnotations(const std::vector<Annotation>& annotations,
                         int depth, std::ostream& out) {
  for (const Annotation& annotation : annotations) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << "- type "
        << annotation.Type();
    if (annotation.Type() == ANNOTATION_TYPE_STICKY_NOTE) out << " (sticky note)";
    for (const auto& [name, value] : annotation.Attributes().items()) {
      out << " " << name << "=" << value.dump();
    }
    for (const auto& [name, value] : annotation.members.items()) {
      // The type and attributes are printed above and the children below; what remains are extra
      // members, such as "author" in the marked sample.
      if (name == "type" || name == "attributes" || name == "children") continue;
      out << " " << name << ":" << value.dump();
    }
    // Depth 2 is the top level, which keeps this mark in step with MarkedPages: a nested lime note
    // gets none.
    if (depth == 2 && IsLimeMarker(annotation)) out << " [lime marker]";
    out << "\n";
    DescribeAnnotations(annotation.children, depth + 1, out);
  }
}

}  // namespace

// Stops at the first failure; files written before it stay in the folder.
bool WriteSampleDocuments(const std::string& utf8_dir, std::ostream& report) {
  try {
    fs::path dir = fs::u8path(utf8_dir);
    std::error_code error;
    fs::create_directories(dir, error);
    // The error code decides, since the function's own result is also false when the folder is
    // already there.
    if (error) {
      report << "cannot create the folder " << utf8_dir << ": "
             << error.message() << "\n";
      return false;
    }
    struct Sample {
      const char* name;
      Json document;
    };
    const Sample samples[] = {
        {kSampleMarked, MarkedDocument()},
        {kSampleUnmarked, UnmarkedDocument()},
        {kSampleJapanese, JapaneseDocument()},
    };
    for (const Sample& sample : samples) {
      std::string why;
      std::optional<Document> document =
          ParseDocument(sample.document.dump(), &why);
      if (!document) {
        report << "sample " << sample.name << " is not a document: " << why
               << "\n";
        return false;
      }
      fs::path path = dir / fs::u8path(sample.name);
      if (!WriteFile(path, SerializeDocument(*document), report)) return false;
      report << "wrote " << path.u8string() << ": "
             << PageCount(document->pages.size()) << ", "
             << MarkerSummary(*document) << "\n";
    }
    fs::path path = dir / fs::u8path(kSampleNotADocument);
    if (!WriteFile(path, "This is plain text, not a document.\n", report)) {
      return false;
    }
    report << "wrote " << path.u8string() << ": not a document\n";
    return true;
  } catch (const std::exception& e) {
    report << "cannot write the samples: " << e.what() << "\n";
    return false;
  }
}

// A text that does not parse yields a single line with the parser's reason and no page listing.
bool DescribeDocumentText(const std::string& utf8_path, const std::string& text,
                          std::ostream& out) {
  try {
    std::string why;
    std::optional<Document> document = ParseDocument(text, &why);
    if (!document) {
      out << utf8_path << ": not a stand-in document (" << why << ")\n";
      return false;
    }
    out << utf8_path << ": " << PageCount(document->pages.size()) << ", "
        << MarkerSummary(*document) << "\n";
    for (std::size_t i = 0; i < document->pages.size(); ++i) {
      const Page& page = document->pages[i];
      out << "page " << (i + 1) << ": ";
      auto content = page.members.find("content");
      if (content == page.members.end()) {
        out << "(no content)";
      } else {
        out << content->dump();
      }
      out << "\n";
      DescribeAnnotations(page.annotations, 2, out);
    }
    return true;
  } catch (const std::exception& e) {
    out << utf8_path << ": " << e.what() << "\n";
    return false;
  }
}

}  // namespace limesifter::standin
