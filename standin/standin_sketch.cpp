#include "standin/standin_sketch.h"

#include <limits>
#include <utility>

#include "standin/standin_format.h"
#include "standin/standin_index.h"
#include "standin/standin_json.h"

namespace limesifter::standin {
namespace {

constexpr std::int32_t kGroupType = 32790;
constexpr const char* kLabelMember = "label";

// Texts are put together without blanks; JsonPrinter lays them out.

// "name":value for each member, each after a comma.
void AppendMembers(const SketchMembers& members, std::string& out) {
  // The comma comes first, so this may only follow a member already written; callers put it after
  // "attributes" or "annotations", which are written even when empty.
  for (const SketchMember& member : members) {
    out += ',';
    out += QuotedJson(member.name);
    out += ':';
    out += member.value.json();
  }
}

void AppendObject(const SketchMembers& members, std::string& out) {
  out += '{';
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out += ',';
    out += QuotedJson(members[i].name);
    out += ':';
    out += members[i].value.json();
  }
  out += '}';
}

// Without attributes, members or children, type 5 gives {"type":5,"attributes":{}}. Children are
// written by recursion, so the depth of the call stack follows the nesting.
void AppendAnnotation(const SketchAnnotation& annotation, std::string& out) {
  out += "{\"";
  out += kTypeMember;
  out += "\":" + std::to_string(annotation.type) + ",\"";
  out += kAttributesMember;
  out += "\":";
  AppendObject(annotation.attributes, out);
  AppendMembers(annotation.members, out);
  if (!annotation.children.empty() || annotation.empty_children) {
    out += ",\"";
    out += kChildrenMember;
    out += "\":[";
    for (std::size_t i = 0; i < annotation.children.size(); ++i) {
      if (i > 0) out += ',';
      AppendAnnotation(annotation.children[i], out);
    }
    out += ']';
  }
  out += '}';
}

void AppendPage(const SketchPage& page, std::string& out) {
  out += '{';
  // The comma can end this part because "annotations" always follows; a page with nothing in it
  // gives {"annotations":[]}.
  if (page.content) {
    out += '"';
    out += kContentMember;
    out += "\":" + page.content->json() + ',';
  }
  out += '"';
  out += kAnnotationsMember;
  out += "\":[";
  for (std::size_t i = 0; i < page.annotations.size(); ++i) {
    if (i > 0) out += ',';
    AppendAnnotation(page.annotations[i], out);
  }
  out += ']';
  AppendMembers(page.members, out);
  out += '}';
}

// The text of a value read already without the blanks between its tokens,
// every token as written (RapidJSON's Writer would quote strings again).
std::string WithoutBlanks(std::string_view json) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      out += c;
      // A backslash takes the next character with it, so an escaped quote does not end the string
      // and blanks after it are kept.
      if (c == '\\' && i + 1 < json.size()) {
        out += json[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      out += c;
    }
  }
  return out;
}

// The members of an object's text, but for those named in `skip`; the first
// member named `first` (when given) goes to `*found` instead.
class Collect final : public MemberVisitor {
 public:
  // Keeps references and views, not copies: `members`, `found` and the characters behind the names
  // must outlive the visitor.
  Collect(SketchMembers& members, std::vector<std::string_view> skip,
          std::string_view first = {},
          std::optional<SketchValue>* found = nullptr)
      : members_(members), skip_(std::move(skip)), first_(first), found_(found) {}

  void Member(std::string_view name, std::string_view value) override {
    for (std::string_view skipped : skip_) {
      if (name == skipped) return;
    }
    std::string text = WithoutBlanks(value);
    // Only an empty `*found_` is filled, so a second member of that name falls through to the
    // ordinary members.
    if (found_ && !*found_ && name == first_) {
      *found_ = SketchValue::Json(std::move(text));
      return;
    }
    members_.push_back({std::string(name), SketchValue::Json(std::move(text))});
  }

 private:
  SketchMembers& members_;
  std::vector<std::string_view> skip_;
  std::string_view first_;
  std::optional<SketchValue>* found_;
};

// `end` is one past the last character: a span from 3 to 7 gives 4 characters. Offsets count
// within one text, so `text` must be the one the span was made for.
std::string_view Piece(std::string_view text, Span span) {
  return text.substr(span.begin, span.end - span.begin);
}

// Item turns a place in the list into an index in `document.annotations`. Children are read from
// the same `text` as their parent, so one page's text serves its whole tree.
std::vector<SketchAnnotation> ListOf(const IndexedDocument& document,
                                     std::string_view text,
                                     AnnotationList list) {
  std::vector<SketchAnnotation> annotations;
  annotations.reserve(list.count);
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const AnnotationEntry& entry = document.annotations[document.Item(list, i)];
    SketchAnnotation annotation;
    annotation.type = entry.type;
    Collect attributes(annotation.attributes, {});
    VisitMembers(Piece(text, entry.attributes), attributes);
    Collect members(annotation.members,
                    {kTypeMember, kAttributesMember, kChildrenMember});
    VisitMembers(Piece(text, entry.object), members);
    annotation.children = ListOf(document, text, entry.children);
    // Tells an array written empty from a missing one, so that writing the sketch again keeps the
    // difference.
    annotation.empty_children =
        !entry.children_array.empty() && entry.children.count == 0;
    annotations.push_back(std::move(annotation));
  }
  return annotations;
}

}  // namespace

SketchValue::SketchValue(const char* text) : json_(QuotedJson(text)) {}

SketchValue::SketchValue(const std::string& text) : json_(QuotedJson(text)) {}

SketchValue SketchValue::Number(std::int64_t value) {
  return Json(std::to_string(value));
}

SketchValue SketchValue::Json(std::string json) {
  SketchValue value;
  value.json_ = std::move(json);
  return value;
}

std::optional<std::string> SketchValue::AsString() const {
  return JsonString(json_);
}

std::optional<std::int64_t> SketchValue::AsInteger() const {
  return JsonInteger(json_);
}

// The string "5" and the number 5 both give 5 here; AsString or AsInteger tells them apart.
std::string SketchValue::Text() const {
  std::optional<std::string> text = AsString();
  return text ? std::move(*text) : json_;
}

// Only the last attribute of that name is tried: if it is no integer in range, an earlier valid
// one is not used instead. The cast wraps negative values, so -1 becomes 4294967295.
std::optional<std::uint32_t> SketchAnnotation::FillColour() const {
  const SketchValue* last = nullptr;
  for (const SketchMember& attribute : attributes) {
    if (attribute.name == FILL_COLOR_ATTRIBUTE) last = &attribute.value;
  }
  if (!last) return std::nullopt;
  std::optional<std::int64_t> value =
      IntegerWithin(last->json(), std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// The first member of that name decides, even when it is no string and a later one is.
std::string SketchAnnotation::Label() const {
  for (const SketchMember& member : members) {
    if (member.name == kLabelMember) return member.value.AsString().value_or("");
  }
  return "";
}

bool IsLimeMarker(const SketchAnnotation& annotation) {
  // A note without a readable colour yields nullopt, which equals no colour. Where the note stands
  // on the page is left to the caller to check.
  return annotation.type == ANNOTATION_TYPE_STICKY_NOTE &&
         annotation.FillColour() == LIME_FILL_COLOR;
}

std::string SketchPage::ContentText() const {
  return content ? content->Text() : std::string();
}

SketchAnnotation AnnotationOf(std::int32_t type,
                              std::optional<std::uint32_t> colour,
                              std::string label) {
  SketchAnnotation annotation;
  annotation.type = type;
  // Tests whether a colour was given, not its value, so colour 0 is written too.
  if (colour) {
    annotation.attributes.push_back({FILL_COLOR_ATTRIBUTE, SketchValue::Number(*colour)});
  }
  if (!label.empty()) annotation.members.push_back({kLabelMember, label});
  return annotation;
}

SketchAnnotation Note(std::optional<std::uint32_t> colour, std::string label) {
  return AnnotationOf(ANNOTATION_TYPE_STICKY_NOTE, colour, std::move(label));
}

SketchAnnotation LimeNote(std::string label) {
  return Note(LIME_FILL_COLOR, std::move(label));
}

SketchAnnotation Group(std::vector<SketchAnnotation> children,
                       std::string label) {
  SketchAnnotation group = AnnotationOf(kGroupType, std::nullopt, std::move(label));
  // An empty list leaves `empty_children` false, so the group is written without "children".
  group.children = std::move(children);
  return group;
}

// `out` is kept by reference and must outlive the writer. The text ends inside the open pages
// array, ready for the first page.
SketchWriter::SketchWriter(ByteSink& out, const SketchMembers& members,
                           Layout layout)
    : out_(out), layout_(layout), printer_(out) {
  const char* between = layout_ == Layout::kPageLines ? ",\n" : ",";
  std::string head = layout_ == Layout::kPageLines ? "{\n\"" : "{\"";
  head += kFormatMember;
  head += "\":" + std::to_string(kFormatVersion);
  for (const SketchMember& member : members) {
    head += between;
    head += QuotedJson(member.name) + ':' + member.value.json();
  }
  head += between;
  head += '"';
  head += kPagesMember;
  head += "\":[";
  if (layout_ == Layout::kIndented) {
    printer_.Tokens(head);
  } else {
    out_.Write(head.data(), head.size());
  }
}

// `page_` is a member so that its memory is reused from page to page. The separator goes before
// each page but the first, so no page needs to know whether it is the last.
void SketchWriter::Page(const SketchPage& page) {
  page_.clear();
  AppendPage(page, page_);
  if (layout_ == Layout::kIndented) {
    if (!first_page_) printer_.Comma();
    printer_.Tokens(page_);
  } else {
    page_.insert(0, first_page_ ? "\n" : ",\n");
    out_.Write(page_.data(), page_.size());
  }
  first_page_ = false;
}

// Nothing else closes the array and the object, so the text is not complete JSON until this has
// run, once, after the last page.
void SketchWriter::Finish() {
  if (layout_ == Layout::kIndented) {
    printer_.Close(']');
    printer_.Close('}');
    printer_.Finish();
  } else {
    static constexpr char kEnd[] = "\n]}\n";
    // The size of `kEnd` counts its terminating zero, 5 for 4 characters, and the zero must not
    // reach the file.
    out_.Write(kEnd, sizeof kEnd - 1);
  }
}

std::string SketchText(const SketchDocument& document) {
  StringSink sink;
  SketchWriter writer(sink, document.members);
  for (const SketchPage& page : document.pages) writer.Page(page);
  writer.Finish();
  return std::move(sink.text);
}

std::string SketchText(const Sketch& pages) {
  return SketchText(SketchDocument{{}, pages});
}

std::optional<SketchDocument> ReadSketchDocument(const std::string& text,
                                                 std::string* reason) {
  std::optional<IndexedDocument> document = ReadIndexedDocument(text, reason);
  if (!document) return std::nullopt;
  SketchDocument sketch;
  // The root's span counts within the first text, while each page's spans count within the text
  // that TextOf gives for it; mixing them would cut out the wrong characters.
  std::string_view own = *document->texts[0];
  Collect members(sketch.members, {kFormatMember, kPagesMember});
  VisitMembers(Piece(own, document->root), members);
  // `order` holds indexes into `pages` and sets the sequence of the sketch's pages.
  for (std::uint32_t index : document->order) {
    const PageEntry& entry = document->pages[index];
    std::string_view page_text = document->TextOf(entry);
    SketchPage page;
    Collect page_members(page.members, {kAnnotationsMember}, kContentMember,
                         &page.content);
    VisitMembers(Piece(page_text, entry.object), page_members);
    page.annotations = ListOf(*document, page_text, entry.top);
    sketch.pages.push_back(std::move(page));
  }
  return sketch;
}

// The document's own members are dropped; ReadSketchDocument keeps them.
std::optional<Sketch> ReadSketch(const std::string& text, std::string* reason) {
  std::optional<SketchDocument> document = ReadSketchDocument(text, reason);
  if (!document) return std::nullopt;
  return std::move(document->pages);
}

DwResult WriteSketch(DocumentFiles& files, const std::string& path,
                     const Sketch& pages) {
  std::string text = SketchText(pages);
  // No hold is passed, so whatever file is at the path is overwritten without a check that it is
  // the one read before.
  return files.Replace(path, nullptr, [&](ByteSink& sink) {
    sink.Write(text.data(), text.size());
  });
}

// A file that cannot be read and a text that is no document both give nullopt, without a reason.
std::optional<Sketch> ReadSketch(DocumentFiles& files, const std::string& path) {
  std::string text;
  if (DwFailed(files.Read(path, &text, nullptr))) return std::nullopt;
  return ReadSketch(text);
}

}  // namespace limesifter::standin
