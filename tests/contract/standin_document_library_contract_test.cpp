// The stand-in library, reached as the module reaches it (ApiDocumentLibrary
// calling the exported functions), under the shared document library suite.
// Its documents are JSON files in a fresh folder per test.
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/api_document_library.h"
#include "docuworks/standin/standin_document.h"
#include "platform/posix/cp932.h"
#include "tests/contract/document_library_contract.h"
#include "tests/contract/posix_scratch.h"

namespace limesifter::testing::contract {
namespace {

using standin::Json;

// Throws instead of substituting, so page text that cannot be converted stops the test rather than
// reaching the file altered.
std::string Utf8(const std::string& cp932) {
  auto text = posix::Cp932ToUtf8(cp932);
  if (!text) throw std::runtime_error("text has no UTF-8 form");
  return *text;
}

// Recurses through the children, so nesting of any depth is kept. "attributes" is written even
// when empty, "children" only when there are some.
Json AnnotationJson(const AnnotationSpec& a) {
  Json attributes = Json::object();
  if (a.fillColor) attributes[FILL_COLOR_ATTRIBUTE] = *a.fillColor;
  Json json = {{"type", a.type}, {"attributes", attributes}};
  if (!a.children.empty()) {
    Json children = Json::array();
    for (const AnnotationSpec& child : a.children) {
      children.push_back(AnnotationJson(child));
    }
    json["children"] = children;
  }
  return json;
}

class StandInEnv {
 public:
  DocumentLibrary& library() { return api_; }

  std::string PathFor(const std::string& name) {
    return scratch_.cp932() + "/" + name;
  }
  std::string PathInMissingFolder(const std::string& name) {
    return scratch_.cp932() + "/missing/" + name;
  }

  // Returns void because ASSERT_TRUE needs it; a failed assertion leaves only this function, not
  // the calling test.
  void MakeDocument(const std::string& path,
                    const std::vector<PageSpec>& pages) {
    Json list = Json::array();
    for (const PageSpec& page : pages) {
      Json annotations = Json::array();
      for (const AnnotationSpec& a : page.annotations) {
        annotations.push_back(AnnotationJson(a));
      }
      // Each inner pair starts with a string, so the JSON library builds an object here, not an
      // array of arrays.
      list.push_back({{"content", Utf8(page.content)},
                      {"annotations", annotations}});
    }
    Json document = {{standin::kFormatMember, standin::kFormatVersion},
                     {"pages", list}};
    std::ofstream out(PosixScratch::Native(path), std::ios::binary);
    out << document.dump(2) << '\n';
    ASSERT_TRUE(out.good()) << path;
  }

  // Gives nullopt both when the file cannot be opened and when its text does not parse as a
  // document.
  std::optional<std::vector<PageView>> ReadBack(const std::string& path) {
    std::ifstream in(PosixScratch::Native(path), std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    std::optional<standin::Document> document = standin::ParseDocument(text);
    if (!document) return std::nullopt;
    std::vector<PageView> views;
    for (const standin::Page& page : document->pages) {
      PageView view;
      // A page without "content" yields null, which the dump below turns into the text "null"; a
      // number 12 would read as "12".
      const Json& content = page.members.value("content", Json());
      auto cp932 = posix::Utf8ToCp932(
          content.is_string() ? content.get<std::string>() : content.dump());
      // Text with no code page 932 form reads back as "?" instead of failing the whole read.
      view.content = cp932.value_or("?");
      // Only the page's top-level annotations are listed; their children are not visited.
      for (const standin::Annotation& a : page.annotations) {
        view.types.push_back(a.Type());
      }
      views.push_back(view);
    }
    return views;
  }

 private:
  // Declared before api_, so the scratch folder object is destroyed after the library.
  PosixScratch scratch_;
  ApiDocumentLibrary api_;
};

using StandInEnvs = ::testing::Types<StandInEnv>;
// With a single type in the list, the tests run under contractStandIn/DocumentLibraryContract/0.
INSTANTIATE_TYPED_TEST_SUITE_P(contractStandIn, DocumentLibraryContract,
                               StandInEnvs);

}  // namespace
}  // namespace limesifter::testing::contract
