/*
 * Writes sample documents to a folder and lists a document's text for people to read. The samples
 * are built as sketches, turned into text by SketchText and written by WriteFile; the listing goes
 * the other way, from text through ReadSketch to lines. Both sum up the marked pages with
 * MarkerSummary, so they count markers by the same rule. The two public functions catch standard
 * exceptions, report them to the stream as they do other failures, and return false.
 */
#include "standin/standin_tools.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/ports/document_library.h"
#include "standin/standin_sketch.h"

namespace limesifter::standin {
namespace {

namespace fs = std::filesystem;

// Colours and types of the samples' other annotations.
constexpr std::uint32_t kYellow = 8454143;    // 0x0080FFFF
constexpr std::uint32_t kSkyBlue = 16764057;  // 0x00FFCC99
constexpr std::int32_t kRectangleType = 32773;
constexpr std::int32_t kTextType = 32775;

SketchAnnotation TextNote(std::optional<std::uint32_t> colour,
                          const std::string& text) {
  SketchAnnotation note = Note(colour);
  note.attributes.push_back({"%Text", text});
  return note;
}

SketchAnnotation Text(const std::string& text) {
  SketchAnnotation annotation = AnnotationOf(kTextType, std::nullopt);
  annotation.attributes.push_back({"%Text", text});
  return annotation;
}

SketchPage PageOf(std::optional<SketchValue> content,
                  std::vector<SketchAnnotation> annotations) {
  return SketchPage{std::move(content), std::move(annotations), {}};
}

std::string PageCount(std::size_t pages) {
  return std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

SketchDocument DocumentOf(const std::string& title, Sketch pages) {
  return SketchDocument{{{"title", title}}, std::move(pages)};
}

// Ten pages, of which 2, 5 and 9 are marked. Others show what does not count: a lime rectangle on
// page 3, a lime note inside a group on page 4, notes of another colour or none on pages 1, 7 and
// 8. Page 5 has two lime notes and still counts once.
SketchDocument MarkedDocument() {
  SketchAnnotation lime = TextNote(LIME_FILL_COLOR, "Take this page");
  SketchAnnotation group = Group(
      {TextNote(LIME_FILL_COLOR, "Nested: does not mark the page"),
       Text("Checked")});
  group.attributes.push_back({"%Name", "Review group"});
  SketchAnnotation signed_note = TextNote(LIME_FILL_COLOR, "Take this page too");
  signed_note.members.push_back({"author", "Sato"});  // of no meaning to the library
  return DocumentOf(
      "Quarterly report (sample)",
      {PageOf(SketchValue::Json(
                  R"({"title":"Quarterly report","text":"Cover page"})"),
              {TextNote(kYellow, "Draft: yellow, not lime")}),
       PageOf("Page 2: sales by region", {lime}),
       PageOf("Page 3: costs",
              {AnnotationOf(kRectangleType, LIME_FILL_COLOR)}),
       PageOf("Page 4: staff", {group}),
       PageOf("Page 5: outlook",
              {lime, Text("Important"),
               TextNote(LIME_FILL_COLOR, "Second marker on this page")}),
       PageOf("Page 6: appendix A", {}),
       PageOf("Page 7: appendix B",
              {TextNote(std::nullopt, "A note without a colour")}),
       PageOf(SketchValue::Json(R"(["table",[1,2,3]])"),
              {TextNote(kSkyBlue, "Sky blue, not lime")}),
       PageOf("Page 9: summary", {signed_note}),
       PageOf(std::nullopt, {})});
}

// Three pages without a marker: the lime fill on page 3 belongs to a rectangle, and the note on
// page 1 is yellow.
SketchDocument UnmarkedDocument() {
  return DocumentOf(
      "Meeting notes (sample)",
      {PageOf("Page 1: agenda", {TextNote(kYellow, "Yellow note")}),
       PageOf("Page 2: minutes", {}),
       PageOf("Page 3: actions",
              {AnnotationOf(kRectangleType, LIME_FILL_COLOR)})});
}

// The literals must reach the program as UTF-8, since sketches hold UTF-8; page 2 is the marked
// one.
SketchDocument JapaneseDocument() {
  return DocumentOf(
      "報告書 (sample)",
      {PageOf("第1ページ: 概要", {}),
       PageOf("第2ページ: 結果", {TextNote(LIME_FILL_COLOR, "このページを抜き出す")}),
       PageOf("第3ページ: 付録", {TextNote(kYellow, "黄色の付箋")})});
}

std::vector<int> MarkedPages(const Sketch& pages) {
  std::vector<int> marked;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Only a page's own annotations are looked at, not their children. Leaving at the first marker
    // keeps each page to one entry; index 1 gives page 2.
    for (const SketchAnnotation& annotation : pages[i].annotations) {
      if (IsLimeMarker(annotation)) {
        marked.push_back(static_cast<int>(i + 1));
        break;
      }
    }
  }
  return marked;
}

// For pages 2, 5 and 9 the text is "lime markers on pages 2, 5, 9"; a single page gets the
// singular.
std::string MarkerSummary(const Sketch& document) {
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
  // An old error number is cleared first, or a failure that sets none would be reported with the
  // wrong reason.
  errno = 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // Taken at once, before write and close on the failed stream can change errno.
  const int open_error = file ? 0 : errno;
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only here; the test has to
  // come after it.
  file.close();
  if (!file) {
    report << "cannot write " << path.u8string()
           << Reason(open_error != 0 ? open_error : errno) << "\n";
    return false;
  }
  return true;
}

// Goes down into children by calling itself, with two more blanks at each level: depth 2 gives
// four blanks, its children six.
void DescribeAnnotations(const std::vector<SketchAnnotation>& annotations,
                         int depth, std::ostream& out) {
  for (const SketchAnnotation& annotation : annotations) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << "- type "
        << annotation.type;
    if (annotation.type == ANNOTATION_TYPE_STICKY_NOTE) out << " (sticky note)";
    for (const SketchMember& attribute : annotation.attributes) {
      out << " " << attribute.name << "=" << attribute.value.json();
    }
    for (const SketchMember& member : annotation.members) {
      out << " " << member.name << ":" << member.value.json();
    }
    // Depth 2 is where DescribeDocumentText starts, the top of a page, so a lime note in a group
    // is listed without the mark, just as MarkedPages does not count it.
    if (depth == 2 && IsLimeMarker(annotation)) out << " [lime marker]";
    out << "\n";
    DescribeAnnotations(annotation.children, depth + 1, out);
  }
}

}  // namespace

// Stops at the first failure and leaves the files written before it in place; existing files of
// the same names are overwritten.
bool WriteSampleDocuments(const std::string& utf8_dir, std::ostream& report) {
  try {
    fs::path dir = fs::u8path(utf8_dir);
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) {
      report << "cannot create the folder " << utf8_dir << ": "
             << error.message() << "\n";
      return false;
    }
    struct Sample {
      const char* name;
      SketchDocument document;
    };
    const Sample samples[] = {
        {kSampleMarked, MarkedDocument()},
        {kSampleUnmarked, UnmarkedDocument()},
        {kSampleJapanese, JapaneseDocument()},
    };
    for (const Sample& sample : samples) {
      fs::path path = dir / fs::u8path(sample.name);
      if (!WriteFile(path, SketchText(sample.document), report)) return false;
      report << "wrote " << path.u8string() << ": "
             << PageCount(sample.document.pages.size()) << ", "
             << MarkerSummary(sample.document.pages) << "\n";
    }
    fs::path path = dir / fs::u8path(kSampleNotADocument);
    // This text is no JSON, so DescribeDocumentText answers it with a reason and false.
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

// `utf8_path` only labels the output; no file is opened here.
bool DescribeDocumentText(const std::string& utf8_path, const std::string& text,
                          std::ostream& out) {
  try {
    std::string why;
    std::optional<Sketch> pages = ReadSketch(text, &why);
    if (!pages) {
      out << utf8_path << ": not a stand-in document (" << why << ")\n";
      return false;
    }
    out << utf8_path << ": " << PageCount(pages->size()) << ", "
        << MarkerSummary(*pages) << "\n";
    for (std::size_t i = 0; i < pages->size(); ++i) {
      const SketchPage& page = (*pages)[i];
      // Content is printed as JSON text, so a string keeps its quotes and can be told from an
      // object or a number.
      out << "page " << (i + 1) << ": "
          << (page.content ? page.content->json() : "(no content)") << "\n";
      DescribeAnnotations(page.annotations, 2, out);
    }
    return true;
  } catch (const std::exception& e) {
    out << utf8_path << ": " << e.what() << "\n";
    return false;
  }
}

}  // namespace limesifter::standin
