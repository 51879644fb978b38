// The stand-in document: a UTF-8 JSON file that takes the place of a real
// document in the native build.
//
//   {"standin-document": 1,
//    "pages": [{"content": <any JSON>,
//               "annotations": [{"type": <int>,
//                                "attributes": {"%FillColor": <int>, ...},
//                                "children": [<annotation>, ...]}]}]}
//
// "content", "children" and members this model does not know are optional;
// whatever a file holds is kept as it was (member order included) when the
// document is saved, a page is extracted or pages are inserted elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "docuworks/document_library.h"

namespace limesifter::standin {

using Json = nlohmann::ordered_json;

constexpr const char* kFormatMember = "standin-document";
constexpr int kFormatVersion = 1;

// Deeper nesting of annotations than this is not a document.
constexpr int kMaxAnnotationDepth = 64;

struct Annotation {
  // Given by whoever opened the document; never written to a file.
  DwAnnotation handle = 0;
  // The annotation's object as read. When it has a "children" member, that
  // member's value is a placeholder: the list lives in `children`.
  Json members = Json::object();
  std::vector<Annotation> children;

  std::int32_t Type() const;
  // The attribute's value when it is an integer that fits 32 bits (signed or
  // unsigned); nullopt when it is missing or of another kind.
  std::optional<std::uint32_t> IntegerAttribute(const std::string& name) const;
  const Json& Attributes() const;
};

struct Page {
  // The page's object as read; "annotations" is a placeholder.
  Json members = Json::object();
  std::vector<Annotation> annotations;
};

struct Document {
  // The document's object as read; "pages" is a placeholder.
  Json members = Json::object();
  std::vector<Page> pages;
};

// nullopt when `text` is not a stand-in document of the right shape; then
// `reason` (when given) says what is wrong.
std::optional<Document> ParseDocument(const std::string& text,
                                      std::string* reason = nullptr);

// The document as file text: indented UTF-8 JSON ending in a newline.
std::string SerializeDocument(const Document& document);
Json DocumentToJson(const Document& document);

// A document of one page, the given page of `source` (0-based), carrying the
// document-level members of `source`.
Document OnePageDocument(const Document& source, std::size_t page_index);

// Gives every annotation (children too) a handle from `next`.
using HandleSource = std::function<DwAnnotation()>;
void AssignHandles(std::vector<Page>& pages, const HandleSource& next);

// The annotation with that handle at any depth; nullptr when there is none.
Annotation* FindAnnotation(Page& page, DwAnnotation handle);
const Annotation* FindAnnotation(const Document& document, DwAnnotation handle);
// Which page (0-based) holds the annotation; nullopt when none does.
std::optional<std::size_t> PageOfAnnotation(const Document& document,
                                            DwAnnotation handle);

// Removes the annotation with that handle, children and all. False when the
// document holds no such annotation.
bool RemoveAnnotation(Document& document, DwAnnotation handle);

// Inserts `pages` so the first becomes the page at `before_index` (0-based;
// pages.size() of the target appends).
void InsertPages(Document& target, std::size_t before_index,
                 std::vector<Page> pages);

// A top-level annotation that marks its page: a sticky note whose fill colour
// is lime.
bool IsLimeMarker(const Annotation& annotation);

}  // namespace limesifter::standin
