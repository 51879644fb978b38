// A stand-in document as the library holds it open: the texts it was read
// from, and an index of its pages and annotations pointing into them. A
// page's content, attributes and members the library does not know stay the
// text they were; a change edits the index only, and writing puts the file
// text together from the pieces (re-indented by JsonPrinter). Reading and
// writing each take one pass, and every lookup by index is direct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/document_library.h"
#include "standin/standin_format.h"
#include "standin/standin_json_print.h"

namespace limesifter::standin {

// A byte range of one of the document's texts.
struct Span {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool empty() const { return begin == end; }
};

// One list of annotations: `count` entries of list_items from `first`.
struct AnnotationList {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

constexpr std::uint32_t kNoAnnotation = 0xFFFFFFFFu;

struct PageEntry {
  std::uint32_t text = 0;  // which of the document's texts holds the page
  Span object;             // the page's object
  Span annotations;        // its "annotations" array, as read
  AnnotationList top;      // its top-level annotations, as they are now
};

struct AnnotationEntry {
  std::uint32_t page = 0;               // index into pages
  std::uint32_t parent = kNoAnnotation; // index into annotations; none: top
  Span object;
  Span attributes;      // the "attributes" object
  Span children_array;  // the "children" array as read; empty: no member
  AnnotationList children;
  std::int32_t type = 0;
  DwAnnotation handle = 0;  // given by whoever opened the document
};

struct IndexedDocument {
  // texts[0] is the document's own file: its members outside "pages" are
  // the document's. Inserted pages bring the texts they stand in.
  std::vector<std::unique_ptr<const std::string>> texts;
  Span root;         // texts[0]'s object
  Span pages_array;  // its "pages" array
  // Every page and annotation ever indexed, in the order they were added;
  // removed annotations stay, unlisted. Deques: growing copies nothing that
  // is there (a large document's index never needs twice its room while it
  // is read) and leaves every element where it is.
  std::deque<PageEntry> pages;
  std::deque<AnnotationEntry> annotations;
  std::deque<std::uint32_t> list_items;  // the lists' annotation indices
  std::vector<std::uint32_t> order;         // the pages as they stand

  std::size_t PageCount() const { return order.size(); }
  // The page at `position` (from 0): an index into pages.
  std::uint32_t PageAt(std::size_t position) const { return order[position]; }
  std::uint32_t Item(AnnotationList list, std::size_t position) const {
    return list_items[list.first + position];
  }
  std::string_view TextOf(const PageEntry& page) const { return *texts[page.text]; }
};

// How the document keeps the text it was read from: as it was, or without
// blanks between its tokens (CompactJson), for a text that stays as long as
// another document it goes into.
enum class KeptText { kAsRead, kCompact };

// nullopt when `text` is not a stand-in document; then `reason` (when given)
// says why. Nothing nested deeper than kMaxJsonDepth brackets is followed,
// and nothing recurses.
std::optional<IndexedDocument> ReadIndexedDocument(
    std::string text, std::string* reason = nullptr,
    KeptText kept = KeptText::kAsRead);

// The attribute's value when it is an integer from -2^31 to 2^32-1 (negative
// ones as their 32-bit pattern); nullopt when it is missing, of another kind
// or beyond that. `name` must match exactly; of members named twice the
// last counts, as with any JSON reader.
std::optional<std::uint32_t> IntegerAttribute(const IndexedDocument& document,
                                              std::uint32_t annotation,
                                              std::string_view name);

// Takes the annotation out of its list, children and all; the later ones of
// the list move up. `removed` gets the handles of all that went.
void RemoveAnnotation(IndexedDocument& document, std::uint32_t annotation,
                      std::vector<DwAnnotation>* removed);

// Inserts every page of `source` so that its first is at `before` (from 0;
// PageCount() appends). Answers the index of the first annotation taken
// over: those from there on are new and have no handles yet. When this
// throws, `target` is as it was.
std::uint32_t InsertPages(IndexedDocument& target, std::size_t before,
                          IndexedDocument&& source);

// The document as file text, and the one-page document of the page at
// `position` (from 0) with the document's own members. Each ends with
// JsonPrinter::Finish.
void WriteDocument(const IndexedDocument& document, JsonPrinter& out);
void WriteOnePage(const IndexedDocument& document, std::size_t position,
                  JsonPrinter& out);

}  // namespace limesifter::standin
