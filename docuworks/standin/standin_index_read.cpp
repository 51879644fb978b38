// Reading a stand-in document into its index: one pass over the text with
// JsonScanner. The levels the format gives a meaning (the document, its
// pages, their annotations) are walked here; every other value is checked by
// the scanner and kept as text.
#include <limits>
#include <utility>

#include "docuworks/standin/standin_index.h"
#include "docuworks/standin/standin_json_scan.h"

namespace limesifter::standin {
namespace {

// Brackets open around the members of each object the reader walks.
constexpr int kRootLevel = 1;
// The root brace, the bracket of the page array and the page's own brace.
constexpr int kPageLevel = 3;

// Fills the document while it scans, so after a failure the document is half built and must be
// dropped. The text must already be in texts[0], because the views and the scanner refer to it for
// as long as the reader lives.
class Reader {
 public:
  explicit Reader(IndexedDocument& document)
      : document_(document),
        text_(*document.texts[0]),
        scan_(text_, StartOf(text_)),
        pending_(kMaxAnnotationDepth + 1) {}

  bool Read();
  std::string Reason() const;

 private:
  static std::size_t StartOf(std::string_view text) {
    // A byte order mark is passed over, as JSON readers do.
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  }

  bool Page();
  // `level` counts the brackets open around the value about to be read, which the scanner needs
  // for its nesting limit. `depth` counts annotation levels alone and is 1 for those directly on a
  // page.
  bool Annotations(int level, std::uint32_t page, std::uint32_t parent,
                   int depth, AnnotationList* list, Span* array);
  bool Annotation(int level, std::uint32_t page, std::uint32_t parent,
                  int depth, std::uint32_t* index);
  // A member name and its colon.
  bool Name(std::string_view* name) {
    return scan_.String(name) && scan_.Expect(':', "':' after a member name");
  }
  // A value of the wrong kind: checked to its end all the same, then refused.
  bool WrongKind(int level, const std::string& why) {
    // A syntax error inside the value wins over `why`, since Fail is reached only if the scan
    // succeeds. The result is false either way.
    return scan_.Value(level, nullptr) && Fail(why);
  }
  // True means the member was already seen and the failure is recorded, so the caller just returns
  // false.
  bool Duplicate(bool* seen, const char* name) {
    if (!*seen) {
      *seen = true;
      return false;
    }
    Fail(std::string("\"") + name + "\" is named twice");
    return true;
  }
  bool Fail(const std::string& why);
  std::uint32_t Position() const {
    return static_cast<std::uint32_t>(scan_.position());
  }
  // `raw` must be a view into text_, because the offsets come from subtracting pointers. They
  // count from the first byte of the text, a byte order mark included.
  Span SpanOf(std::string_view raw) const {
    auto begin = static_cast<std::uint32_t>(raw.data() - text_.data());
    return Span{begin, begin + static_cast<std::uint32_t>(raw.size())};
  }

  IndexedDocument& document_;
  std::string_view text_;
  JsonScanner scan_;
  // Holds complaints about the document's form; syntax errors stay in the scanner.
  std::string shape_error_;
  // The list being read at each annotation level.
  std::vector<std::vector<std::uint32_t>> pending_;
  // Where the reader is: the page, then the index at each annotation level.
  std::vector<std::size_t> where_;
};

bool Reader::Fail(const std::string& why) {
  if (shape_error_.empty()) shape_error_ = why;
  return false;
}

// Indexes of {2, 0, 1} give "pages[2].annotations[0].children[1]: " before the message. This works
// because a failing read returns without popping where_.
std::string Reader::Reason() const {
  std::string where;
  for (std::size_t i = 0; i < where_.size(); ++i) {
    where += i == 0 ? "pages[" : i == 1 ? ".annotations[" : ".children[";
    where += std::to_string(where_[i]) + "]";
  }
  const std::string& why = shape_error_.empty() ? scan_.error() : shape_error_;
  return where.empty() ? why : where + ": " + why;
}

bool Reader::Read() {
  // Spans store 32-bit offsets, and the end offset can equal the size of the text, so the size has
  // to fit too.
  if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return Fail("larger than 4 GiB");
  }
  if (scan_.Peek() != '{') {
    if (scan_.AtEnd()) return Fail("the file is empty");
    return WrongKind(0, "the file is not a JSON object");
  }
  // Peek has already moved past the blanks, so the span starts exactly at the brace. It has to be
  // noted before Take consumes it.
  document_.root.begin = Position();
  scan_.Take('{');
  bool version_seen = false;
  bool pages_seen = false;
  if (!scan_.Take('}')) {
    do {
      std::string_view name;
      if (!Name(&name)) return false;
      if (StringIs(name, kFormatMember)) {
        if (Duplicate(&version_seen, kFormatMember)) return false;
        std::string_view value;
        if (!scan_.Value(kRootLevel, &value)) return false;
        std::int64_t version = 0;
        // Only plain integer digits count here: the same number written with a fraction, an
        // exponent or quotes is refused.
        if (!IntegerValue(value, &version) || version != kFormatVersion) {
          return Fail(std::string("\"") + kFormatMember + "\" is not " +
                      std::to_string(kFormatVersion));
        }
      } else if (StringIs(name, kPagesMember)) {
        if (Duplicate(&pages_seen, kPagesMember)) return false;
        if (scan_.Peek() != '[') {
          return WrongKind(kRootLevel, "\"pages\" is not an array");
        }
        document_.pages_array.begin = Position();
        scan_.Take('[');
        if (scan_.Take(']')) return Fail("\"pages\" is empty");
        // A trailing comma is caught by the next round, where Page finds no object and the scanner
        // finds no value.
        do {
          if (!Page()) return false;
        } while (scan_.Take(','));
        if (!scan_.Expect(']', "',' or ']' after a page")) return false;
        document_.pages_array.end = Position();
      } else if (!scan_.Value(kRootLevel, nullptr)) {
        return false;
      }
    } while (scan_.Take(','));
    if (!scan_.Expect('}', "',' or '}'")) return false;
  }
  document_.root.end = Position();
  // Reported through the scanner so that the message carries the byte position.
  if (!scan_.AtEnd()) return scan_.Fail("text after the document");
  // Missing members are looked for after the whole text has been scanned, so "{}" gets as far as
  // this check.
  if (!version_seen) {
    return Fail(std::string("no \"") + kFormatMember + "\" member");
  }
  if (!pages_seen) return Fail("no \"pages\"");
  return true;
}

// Reads one page and appends it only when it is complete. Until then pages.size() stays equal to
// the index handed to its annotations.
bool Reader::Page() {
  auto index = static_cast<std::uint32_t>(document_.pages.size());
  where_.assign(1, index);
  // The page value itself sits inside one bracket less than its members do.
  if (scan_.Peek() != '{') return WrongKind(kPageLevel - 1, "is not an object");
  PageEntry page;
  page.object.begin = Position();
  scan_.Take('{');
  bool annotations_seen = false;
  if (!scan_.Take('}')) {
    do {
      std::string_view name;
      if (!Name(&name)) return false;
      if (StringIs(name, kAnnotationsMember)) {
        if (Duplicate(&annotations_seen, kAnnotationsMember)) return false;
        if (!Annotations(kPageLevel, index, kNoAnnotation, 1, &page.top,
                         &page.annotations)) {
          return false;
        }
      } else if (!scan_.Value(kPageLevel, nullptr)) {
        return false;
      }
    } while (scan_.Take(','));
    if (!scan_.Expect('}', "',' or '}'")) return false;
  }
  page.object.end = Position();
  if (!annotations_seen) return Fail("has no \"annotations\"");
  document_.pages.push_back(page);
  document_.order.push_back(index);
  // Errors found after this page belong to the root object and must not be reported under the
  // page.
  where_.clear();
  return true;
}

bool Reader::Annotations(int level, std::uint32_t page, std::uint32_t parent,
                         int depth, AnnotationList* list, Span* array) {
  if (scan_.Peek() != '[') return WrongKind(level, "is not an array");
  array->begin = Position();
  scan_.Take('[');
  // pending_ gets its full size in the constructor and deeper levels use other elements, so this
  // reference holds through the recursion. Lists at the same depth reuse the same storage one
  // after another.
  std::vector<std::uint32_t>& items = pending_[static_cast<std::size_t>(depth)];
  items.clear();
  if (!scan_.Take(']')) {
    where_.push_back(0);
    do {
      // Deeper lists have popped their own entries by now, so the last one is this list's. It
      // names the annotation about to be read.
      where_.back() = items.size();
      std::uint32_t index;
      if (!Annotation(level + 1, page, parent, depth, &index)) return false;
      items.push_back(index);
    } while (scan_.Take(','));
    if (!scan_.Expect(']', "',' or ']' after an annotation")) return false;
    where_.pop_back();
  }
  array->end = Position();
  // The items are copied only now because nested lists add theirs to list_items during the loop;
  // copying at once would mix them. For A with child B, followed by C, the indexes are 0, 1 and 2.
  // A's children are stored first as {1}, then the page's list as {0, 2}, so list_items is 1, 0, 2
  // and the page's list starts at 1 with count 2.
  list->first = static_cast<std::uint32_t>(document_.list_items.size());
  list->count = static_cast<std::uint32_t>(items.size());
  for (std::uint32_t item : items) document_.list_items.push_back(item);
  return true;
}

bool Reader::Annotation(int level, std::uint32_t page, std::uint32_t parent,
                        int depth, std::uint32_t* index) {
  if (scan_.Peek() != '{') return WrongKind(level, "is not an object");
  // Taken now, before its children: handles follow the order of the text.
  *index = static_cast<std::uint32_t>(document_.annotations.size());
  document_.annotations.push_back(AnnotationEntry{});
  AnnotationEntry& entry = document_.annotations[*index];
  entry.page = page;
  entry.parent = parent;
  entry.object.begin = Position();
  scan_.Take('{');
  // The members lie inside the annotation's own brace as well, hence one level more.
  const int members = level + 1;
  bool type_seen = false;
  bool attributes_seen = false;
  bool children_seen = false;
  if (!scan_.Take('}')) {
    do {
      std::string_view name;
      if (!Name(&name)) return false;
      std::string_view value;
      if (StringIs(name, kTypeMember)) {
        if (Duplicate(&type_seen, kTypeMember)) return false;
        if (!scan_.Value(members, &value)) return false;
        std::int64_t type = 0;
        // The scanner accepts integers of any length, so the range is checked here: 2147483647
        // passes and 2147483648 is refused.
        if (!IntegerWithin(value, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max(), &type)) {
          return Fail("\"type\" is not a 32-bit integer");
        }
        entry.type = static_cast<std::int32_t>(type);
      } else if (StringIs(name, kAttributesMember)) {
        if (Duplicate(&attributes_seen, kAttributesMember)) return false;
        if (scan_.Peek() != '{') {
          return WrongKind(members, "\"attributes\" is not an object");
        }
        if (!scan_.Value(members, &value)) return false;
        // The attributes are checked as JSON but not interpreted; just their place in the text is
        // kept.
        entry.attributes = SpanOf(value);
      } else if (StringIs(name, kChildrenMember)) {
        if (Duplicate(&children_seen, kChildrenMember)) return false;
        // Keeps depth + 1 a valid index into pending_ and bounds the recursion. At the last level
        // even an empty list of children is refused.
        if (depth >= kMaxAnnotationDepth) {
          return Fail("annotations nested deeper than " +
                      std::to_string(kMaxAnnotationDepth) + " levels");
        }
        if (!Annotations(members, page, *index, depth + 1, &entry.children,
                         &entry.children_array)) {
          return false;
        }
      } else if (!scan_.Value(members, nullptr)) {
        return false;
      }
    } while (scan_.Take(','));
    if (!scan_.Expect('}', "',' or '}'")) return false;
  }
  entry.object.end = Position();
  if (!type_seen) return Fail("has no \"type\"");
  if (!attributes_seen) return Fail("has no \"attributes\"");
  return true;
}

}  // namespace

std::optional<IndexedDocument> ReadIndexedDocument(std::string text,
                                                   std::string* reason) {
  IndexedDocument document;
  // The string gets its own heap allocation before the reader takes views of it, so its address
  // stays the same when the document is moved out to the caller.
  document.texts.push_back(std::make_unique<const std::string>(std::move(text)));
  Reader reader(document);
  if (!reader.Read()) {
    // `reason` may be null, and it is left alone on success.
    if (reason) *reason = reader.Reason();
    return std::nullopt;
  }
  return document;
}

}  // namespace limesifter::standin
