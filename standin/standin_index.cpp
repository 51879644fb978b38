// What the library does with an indexed document: read an attribute, remove
// an annotation, insert pages, write the file text.
#include "standin/standin_index.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "standin/standin_json.h"

namespace limesifter::standin {
namespace {

std::string_view Piece(std::string_view text, std::uint32_t begin,
                       std::uint32_t end) {
  return text.substr(begin, end - begin);
}

void WriteList(const IndexedDocument& document, std::string_view text,
               AnnotationList list, JsonPrinter& out);

// The annotation's text is copied except for its children array, which is written from the index,
// so removed children drop out. This and WriteList call each other; the reader's limit of
// kMaxAnnotationDepth bounds the recursion.
void WriteAnnotation(const IndexedDocument& document, std::string_view text,
                     std::uint32_t index, JsonPrinter& out) {
  const AnnotationEntry& entry = document.annotations[index];
  // Tests the span as read, not the list: an array whose children were all removed still has its
  // span and comes out as an empty array.
  if (entry.children_array.empty()) {
    out.Tokens(Piece(text, entry.object.begin, entry.object.end));
    return;
  }
  out.Tokens(Piece(text, entry.object.begin, entry.children_array.begin));
  WriteList(document, text, entry.children, out);
  out.Tokens(Piece(text, entry.children_array.end, entry.object.end));
}

void WriteList(const IndexedDocument& document, std::string_view text,
               AnnotationList list, JsonPrinter& out) {
  out.Open('[');
  for (std::uint32_t i = 0; i < list.count; ++i) {
    if (i > 0) out.Comma();
    WriteAnnotation(document, text, document.Item(list, i), out);
  }
  out.Close(']');
}

void WritePage(const IndexedDocument& document, std::uint32_t index,
               JsonPrinter& out) {
  const PageEntry& page = document.pages[index];
  // Spans count from the start of the page's own text, which for an inserted page is not texts[0].
  std::string_view text = document.TextOf(page);
  out.Tokens(Piece(text, page.object.begin, page.annotations.begin));
  WriteList(document, text, page.top, out);
  out.Tokens(Piece(text, page.annotations.end, page.object.end));
}

// The document's own object around the pages that `pages` writes.
template <typename Pages>
void WriteAround(const IndexedDocument& document, JsonPrinter& out,
                 Pages pages) {
  // InsertPages appends its texts, so texts[0] stays the one that root and pages_array point into.
  std::string_view own = *document.texts[0];
  out.Tokens(Piece(own, document.root.begin, document.pages_array.begin));
  out.Open('[');
  pages();
  out.Close(']');
  out.Tokens(Piece(own, document.pages_array.end, document.root.end));
  out.Finish();
}

}  // namespace

std::optional<std::uint32_t> IntegerAttribute(const IndexedDocument& document,
                                              std::uint32_t annotation,
                                              std::string_view name) {
  // The last member of that name counts.
  class Last final : public MemberVisitor {
   public:
    explicit Last(std::string_view name) : name_(name) {}
    void Member(std::string_view name, std::string_view value) override {
      if (name == name_) found = value;
    }
    std::string_view found;

   private:
    std::string_view name_;
  };
  const AnnotationEntry& entry = document.annotations[annotation];
  std::string_view text = document.TextOf(document.pages[entry.page]);
  Last last(name);
  VisitMembers(Piece(text, entry.attributes.begin, entry.attributes.end), last);
  std::optional<std::int64_t> value =
      IntegerWithin(last.found, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::nullopt;
  // A value of -1 becomes 4294967295, the same answer as a member written 4294967295 gives.
  return static_cast<std::uint32_t>(*value);
}

// Only the list changes: the entry and its descendants stay in annotations, so indices held
// elsewhere keep their meaning. The annotation must still be in its list.
void RemoveAnnotation(IndexedDocument& document, std::uint32_t annotation,
                      std::vector<DwAnnotation>* removed) {
  const AnnotationEntry& entry = document.annotations[annotation];
  AnnotationList& list = entry.parent == kNoAnnotation
                             ? document.pages[entry.page].top
                             : document.annotations[entry.parent].children;
  // Everything that goes is named first: if that fails, nothing changed.
  std::vector<std::uint32_t> below = {annotation};
  // A stack instead of recursion, which takes the last child first: for annotation 4 with children
  // 5 and 6, the handles come out in the order 4, 6, 5.
  while (!below.empty()) {
    const AnnotationEntry& gone = document.annotations[below.back()];
    below.pop_back();
    removed->push_back(gone.handle);
    for (std::uint32_t i = 0; i < gone.children.count; ++i) {
      below.push_back(document.Item(gone.children, i));
    }
  }
  std::uint32_t at = 0;
  while (at < list.count && document.Item(list, at) != annotation) ++at;
  // The list shrinks in place. With first 10 and count 3, removing position 1 copies slot 12 to
  // slot 11 and leaves count 2; slot 12 is no longer read, and no other list has to move.
  for (; at + 1 < list.count; ++at) {
    document.list_items[list.first + at] = document.list_items[list.first + at + 1];
  }
  if (list.count > 0) --list.count;
}

std::uint32_t InsertPages(IndexedDocument& target, std::size_t before,
                          IndexedDocument&& source) {
  // The sizes before anything is appended are what the source's indices must be raised by: with 2
  // pages in the target, source page 1 becomes page 3.
  const auto text_base = static_cast<std::uint32_t>(target.texts.size());
  const auto page_base = static_cast<std::uint32_t>(target.pages.size());
  const auto annotation_base =
      static_cast<std::uint32_t>(target.annotations.size());
  const auto item_base = static_cast<std::uint32_t>(target.list_items.size());
  try {
    // Grown by half at least: one text comes with every insertion.
    std::size_t texts = target.texts.size() + source.texts.size();
    if (texts > target.texts.capacity()) {
      target.texts.reserve(std::max(texts, target.texts.capacity() * 3 / 2));
    }
    for (std::size_t i = 0; i < source.pages.size(); ++i) {
      PageEntry page = source.pages[i];
      // The page's spans need no shift, since they are offsets into a text that is taken over
      // unchanged.
      page.text += text_base;
      page.top.first += item_base;
      target.pages.push_back(page);
    }
    for (std::size_t i = 0; i < source.annotations.size(); ++i) {
      AnnotationEntry entry = source.annotations[i];
      entry.page += page_base;
      // kNoAnnotation must stay as it is: adding a base of 5 would wrap round to 4 and make a
      // top-level annotation the child of an unrelated one.
      if (entry.parent != kNoAnnotation) entry.parent += annotation_base;
      entry.children.first += item_base;
      // The source's handle is not carried over; the returned index tells the caller where the
      // entries without one begin.
      entry.handle = 0;
      target.annotations.push_back(entry);
    }
    for (std::size_t i = 0; i < source.list_items.size(); ++i) {
      target.list_items.push_back(source.list_items[i] + annotation_base);
    }
    std::vector<std::uint32_t> inserted;
    inserted.reserve(source.order.size());
    for (std::uint32_t page : source.order) inserted.push_back(page + page_base);
    // The last step that can throw, so the rollback below need not touch order. With order 0, 1
    // and a one-page source, before = 1 gives 0, 2, 1; before must not exceed PageCount().
    target.order.insert(target.order.begin() + static_cast<std::ptrdiff_t>(before),
                        inserted.begin(), inserted.end());
  } catch (...) {
    target.pages.resize(page_base);
    target.annotations.resize(annotation_base);
    target.list_items.resize(item_base);
    throw;
  }
  // Room was made above: these moves cannot fail.
  for (auto& text : source.texts) target.texts.push_back(std::move(text));
  return annotation_base;
}

// Pages follow order, not the pages deque, where inserted ones stand at the end wherever they were
// put.
void WriteDocument(const IndexedDocument& document, JsonPrinter& out) {
  WriteAround(document, out, [&] {
    for (std::size_t i = 0; i < document.order.size(); ++i) {
      if (i > 0) out.Comma();
      WritePage(document, document.order[i], out);
    }
  });
}

// The position must be below PageCount(); it is not checked here.
void WriteOnePage(const IndexedDocument& document, std::size_t position,
                  JsonPrinter& out) {
  WriteAround(document, out,
              [&] { WritePage(document, document.order[position], out); });
}

}  // namespace limesifter::standin
