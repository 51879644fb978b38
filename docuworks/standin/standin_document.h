// The stand-in document as a tree of JSON values, for tools and tests that
// look at a file as a whole (the library itself keeps documents as an
// IndexedDocument, standin_index.h): a UTF-8 JSON file that takes the place
// of a real document in the native build.
//
//   {"standin-document": 1,
//    "pages": [{"content": <any JSON>,
//               "annotations": [{"type": <int>,
//                                "attributes": {"%FillColor": <int>, ...},
//                                "children": [<annotation>, ...]}]}]}
//
// "content", "children" and members this model does not know are optional;
// whatever a file holds is kept as it was (member order included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ports/document_library.h"
#include "docuworks/standin/standin_format.h"

namespace limesifter::standin {

using Json = nlohmann::ordered_json;

struct Annotation {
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
// `reason` (when given) says what is wrong. What is a document is what the
// library reads (ReadIndexedDocument): the text is checked that way first,
// so that nothing nested too deeply is ever followed.
std::optional<Document> ParseDocument(const std::string& text,
                                      std::string* reason = nullptr);

// The document as file text: indented UTF-8 JSON ending in a newline.
std::string SerializeDocument(const Document& document);
Json DocumentToJson(const Document& document);

// A top-level annotation that marks its page: a sticky note whose fill colour
// is lime.
bool IsLimeMarker(const Annotation& annotation);

}  // namespace limesifter::standin
