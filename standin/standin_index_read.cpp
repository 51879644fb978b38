// Reading a stand-in document into its index: one pass of RapidJSON's
// reader over the text (standin_json_read.h), whose tokens drive the
// levels the format gives a meaning: the document, its pages, their
// annotations. Every other value is checked by the reader and kept as text.
// Nothing recurses: the levels open now are a stack of frames.
#include <limits>
#include <utility>

#include "standin/standin_index.h"
#include "standin/standin_json.h"
#include "standin/standin_json_read.h"

namespace limesifter::standin {
namespace {

using json::Scalar;

// What the next value is to the format.
enum class Next {
  kDocument,
  kVersion,
  kPagesArray,
  kPage,
  kAnnotationsArray,  // a page's "annotations" or an annotation's "children"
  kAnnotation,
  kType,
  kAttributes,
  kOther,  // kept as text, whatever it is
};

enum class Level { kDocument, kPages, kPage, kAnnotations, kAnnotation };

struct Frame {
  Level level;
  std::uint32_t index = 0;  // the page or annotation; for a list, its parent
  std::uint32_t count = 0;  // elements of an array read so far
  int depth = 0;            // annotation level: a page's own annotations are 1
  bool seen[3] = {};        // members that must be named once
  Span* array = nullptr;    // a list's array, in its page or annotation
  AnnotationList* list = nullptr;
};

class Reader final : public json::Events {
 public:
  // `text` becomes the document's first text once it is read.
  Reader(IndexedDocument& document, std::string& text, KeptText kept)
      : document_(document),
        text_(text),
        kept_(kept),
        pending_(kMaxAnnotationDepth + 1) {}

  bool Read();
  const std::string& reason() const { return reason_; }

  bool Open(bool object, std::size_t at) override;
  bool Close(bool object, std::size_t end) override;
  bool Name(std::string_view name, std::size_t end) override;
  bool Value(Scalar kind, std::string_view value, std::size_t end) override;

 private:
  // Where the reader is, for reasons: pages[2].annotations[0].children[1].
  std::string Where() const;
  bool Fail(const std::string& why);
  // The member must not have been named before in this object.
  bool Once(int member, const char* name);
  // After a value of the frame on top: what comes next in it.
  void Done();
  Frame& Top() { return frames_.back(); }
  static std::uint32_t Offset(std::size_t position) {
    return static_cast<std::uint32_t>(position);
  }

  IndexedDocument& document_;
  std::string& text_;
  KeptText kept_;
  std::string reason_;
  std::vector<Frame> frames_;
  Next next_ = Next::kDocument;
  // Brackets open inside a value kept as text; the attributes' span while
  // they are read so.
  int skipping_ = 0;
  Span* skipped_ = nullptr;
  // The list being read at each annotation level.
  std::vector<std::vector<std::uint32_t>> pending_;
};

std::string Reader::Where() const {
  std::string where;
  for (const Frame& frame : frames_) {
    if (frame.level == Level::kPages) {
      where += "pages[" + std::to_string(frame.count) + "]";
    } else if (frame.level == Level::kAnnotations) {
      where += frame.depth == 1 ? ".annotations[" : ".children[";
      where += std::to_string(frame.count) + "]";
    }
  }
  return where;
}

bool Reader::Fail(const std::string& why) {
  if (reason_.empty()) {
    std::string where = Where();
    reason_ = where.empty() ? why : where + ": " + why;
  }
  return false;
}

bool Reader::Once(int member, const char* name) {
  bool& seen = Top().seen[member];
  if (seen) return Fail(std::string("\"") + name + "\" is named twice");
  seen = true;
  return true;
}

void Reader::Done() {
  if (frames_.empty()) return;
  Frame& top = Top();
  switch (top.level) {
    case Level::kPages:
      ++top.count;
      next_ = Next::kPage;
      break;
    case Level::kAnnotations:
      ++top.count;
      next_ = Next::kAnnotation;
      break;
    default:
      next_ = Next::kOther;  // until the next member's name says otherwise
  }
}

bool Reader::Open(bool object, std::size_t at) {
  if (skipping_ > 0) {
    ++skipping_;
    return true;
  }
  switch (next_) {
    case Next::kDocument:
      if (!object) return Fail("the file is not a JSON object");
      document_.root.begin = Offset(at);
      frames_.push_back(Frame{Level::kDocument});
      return true;
    case Next::kPagesArray:
      if (object) return Fail("\"pages\" is not an array");
      document_.pages_array.begin = Offset(at);
      frames_.push_back(Frame{Level::kPages});
      next_ = Next::kPage;
      return true;
    case Next::kPage: {
      if (!object) return Fail("is not an object");
      auto index = static_cast<std::uint32_t>(document_.pages.size());
      document_.pages.push_back(PageEntry{});
      document_.pages.back().object.begin = Offset(at);
      Frame frame{Level::kPage};
      frame.index = index;
      frames_.push_back(frame);
      next_ = Next::kOther;
      return true;
    }
    case Next::kAnnotationsArray: {
      if (object) return Fail("is not an array");
      const Frame& owner = Top();
      Frame frame{Level::kAnnotations};
      if (owner.level == Level::kPage) {
        PageEntry& page = document_.pages[owner.index];
        frame.index = kNoAnnotation;
        frame.depth = 1;
        frame.array = &page.annotations;
        frame.list = &page.top;
      } else {
        AnnotationEntry& parent = document_.annotations[owner.index];
        frame.index = owner.index;
        frame.depth = owner.depth + 1;
        frame.array = &parent.children_array;
        frame.list = &parent.children;
      }
      frame.array->begin = Offset(at);
      pending_[static_cast<std::size_t>(frame.depth)].clear();
      frames_.push_back(frame);
      next_ = Next::kAnnotation;
      return true;
    }
    case Next::kAnnotation: {
      if (!object) return Fail("is not an object");
      const Frame& list = Top();
      // Taken now, before its children: handles follow the order of the
      // text.
      auto index = static_cast<std::uint32_t>(document_.annotations.size());
      document_.annotations.push_back(AnnotationEntry{});
      AnnotationEntry& entry = document_.annotations.back();
      entry.page = frames_[2].index;  // below it: the document, its pages
      entry.parent = list.index;
      entry.object.begin = Offset(at);
      pending_[static_cast<std::size_t>(list.depth)].push_back(index);
      Frame frame{Level::kAnnotation};
      frame.index = index;
      frame.depth = list.depth;
      frames_.push_back(frame);
      next_ = Next::kOther;
      return true;
    }
    case Next::kAttributes:
      if (!object) return Fail("\"attributes\" is not an object");
      skipped_ = &document_.annotations[Top().index].attributes;
      skipped_->begin = Offset(at);
      skipping_ = 1;
      return true;
    case Next::kVersion:
    case Next::kType:
      return Value(Scalar::kLiteral, {}, at);
    case Next::kOther:
      skipping_ = 1;
      return true;
  }
  return true;
}

bool Reader::Close(bool, std::size_t end) {
  if (skipping_ > 0) {
    if (--skipping_ > 0) return true;
    if (skipped_) skipped_->end = Offset(end);
    skipped_ = nullptr;
    Done();
    return true;
  }
  Frame frame = Top();
  frames_.pop_back();
  switch (frame.level) {
    case Level::kDocument:
      document_.root.end = Offset(end);
      if (!frame.seen[0]) {
        return Fail(std::string("no \"") + kFormatMember + "\" member");
      }
      if (!frame.seen[1]) return Fail("no \"pages\"");
      break;
    case Level::kPages:
      if (frame.count == 0) return Fail("\"pages\" is empty");
      document_.pages_array.end = Offset(end);
      break;
    case Level::kPage: {
      PageEntry& page = document_.pages[frame.index];
      page.object.end = Offset(end);
      if (!frame.seen[0]) return Fail("has no \"annotations\"");
      document_.order.push_back(frame.index);
      break;
    }
    case Level::kAnnotations: {
      frame.array->end = Offset(end);
      const std::vector<std::uint32_t>& items =
          pending_[static_cast<std::size_t>(frame.depth)];
      frame.list->first = static_cast<std::uint32_t>(document_.list_items.size());
      frame.list->count = static_cast<std::uint32_t>(items.size());
      for (std::uint32_t item : items) document_.list_items.push_back(item);
      break;
    }
    case Level::kAnnotation:
      document_.annotations[frame.index].object.end = Offset(end);
      if (!frame.seen[0]) return Fail("has no \"type\"");
      if (!frame.seen[1]) return Fail("has no \"attributes\"");
      break;
  }
  Done();
  return true;
}

bool Reader::Name(std::string_view name, std::size_t) {
  if (skipping_ > 0) return true;
  Frame& top = Top();
  next_ = Next::kOther;
  switch (top.level) {
    case Level::kDocument:
      if (name == kFormatMember) {
        if (!Once(0, kFormatMember)) return false;
        next_ = Next::kVersion;
      } else if (name == kPagesMember) {
        if (!Once(1, kPagesMember)) return false;
        next_ = Next::kPagesArray;
      }
      return true;
    case Level::kPage:
      if (name == kAnnotationsMember) {
        if (!Once(0, kAnnotationsMember)) return false;
        next_ = Next::kAnnotationsArray;
      }
      return true;
    case Level::kAnnotation:
      if (name == kTypeMember) {
        if (!Once(0, kTypeMember)) return false;
        next_ = Next::kType;
      } else if (name == kAttributesMember) {
        if (!Once(1, kAttributesMember)) return false;
        next_ = Next::kAttributes;
      } else if (name == kChildrenMember) {
        if (!Once(2, kChildrenMember)) return false;
        if (top.depth >= kMaxAnnotationDepth) {
          return Fail("annotations nested deeper than " +
                      std::to_string(kMaxAnnotationDepth) + " levels");
        }
        next_ = Next::kAnnotationsArray;
      }
      return true;
    default:
      return true;
  }
}

bool Reader::Value(Scalar kind, std::string_view value, std::size_t) {
  if (skipping_ > 0) return true;
  switch (next_) {
    case Next::kDocument:
      return Fail("the file is not a JSON object");
    case Next::kVersion:
      if (kind != Scalar::kNumber || JsonInteger(value) != kFormatVersion) {
        return Fail(std::string("\"") + kFormatMember + "\" is not " +
                    std::to_string(kFormatVersion));
      }
      break;
    case Next::kPagesArray:
      return Fail("\"pages\" is not an array");
    case Next::kPage:
    case Next::kAnnotation:
      return Fail("is not an object");
    case Next::kAnnotationsArray:
      return Fail("is not an array");
    case Next::kType: {
      std::optional<std::int64_t> type;
      if (kind == Scalar::kNumber) {
        type = IntegerWithin(value, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
      }
      if (!type) return Fail("\"type\" is not a 32-bit integer");
      document_.annotations[Top().index].type = static_cast<std::int32_t>(*type);
      break;
    }
    case Next::kAttributes:
      return Fail("\"attributes\" is not an object");
    case Next::kOther:
      break;
  }
  Done();
  return true;
}

bool Reader::Read() {
  if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return Fail("larger than 4 GiB");
  }
  // A byte order mark is passed over, as JSON readers do.
  std::size_t start = text_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::size_t first = start;
  while (first < text_.size() && json::IsBlank(text_[first])) ++first;
  if (first == text_.size()) return Fail("the file is empty");
  std::string error;
  if (kept_ == KeptText::kCompact) {
    std::optional<std::string> compact =
        CompactJson(std::string_view(text_).substr(start), &error);
    if (!compact) return Fail(error.empty() ? "not a document" : error);
    text_ = std::move(*compact);
    text_.shrink_to_fit();
    start = 0;
  }
  if (json::Read(text_, start, 0, *this, &error)) return true;
  // The events stopped it with a reason of their own, or the text did.
  return Fail(error.empty() ? "not a document" : error);
}

}  // namespace

std::optional<IndexedDocument> ReadIndexedDocument(std::string text,
                                                   std::string* reason,
                                                   KeptText kept) {
  IndexedDocument document;
  Reader reader(document, text, kept);
  if (!reader.Read()) {
    if (reason) *reason = reader.reason();
    return std::nullopt;
  }
  document.texts.push_back(std::make_unique<const std::string>(std::move(text)));
  return document;
}

}  // namespace limesifter::standin
