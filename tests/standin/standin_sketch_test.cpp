// Sketches of documents, the one description of a document outside the
// library: what the library reads from a sketch's text, a file read back as
// a sketch after the library changed it, every kind of member written and
// read back, members looked up as the library looks them up.
#include "standin/standin_sketch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "standin/standin_library.h"
#include "standin/standin_memory_files.h"

namespace limesifter::standin {
namespace {

// A fill other than LIME_FILL_COLOR, so a sticky note bearing it must not count as a marker.
constexpr std::uint32_t kYellow = 8454143;

// Goes the whole way round: sketch to text and back, then sketch to file, file to library, an
// edit, a save, and the saved file back to a sketch.
TEST(StandinSketchTest, TheLibraryReadsWhatTheSketchSays) {
  const Sketch pages = {
      {"p1", {Note(kYellow, "yellow"), LimeNote("first"),
              Group({LimeNote("nested"), Note(std::nullopt)}, "group")}},
      {"p2 \"quoted\" \xE6\x97\xA5", {}},
      {"p3", {LimeNote()}},
  };
  // Text alone comes first, with no library involved, so a failure further down points at the
  // library or the file and not at the sketch's own reader and writer.
  EXPECT_EQ(ReadSketch(SketchText(pages)), pages);

  MemoryDocumentFiles files;
  files.AddFolder("C:\\docs");
  ASSERT_EQ(WriteSketch(files, "C:\\docs\\a.xdw", pages), 0);
  StandinDocumentLibrary library(files);
  DwOpenMode mode;
  mode.access = kOpenForEditing;
  DwDocument document = 0;
  ASSERT_EQ(library.DwOpenDocument("C:\\docs\\a.xdw", &document, &mode), 0);
  DwAnnotationInfo info;
  // Page and index both count from 1, and a parent of 0 means the top level. Index 3 is therefore
  // the group, whose two children give the childCount checked below.
  ASSERT_EQ(library.DwGetAnnotationInfo(document, 1, 0, 3, &info, nullptr), 0);
  EXPECT_EQ(info.type, 32790);
  EXPECT_EQ(info.childCount, 2);
  DwAnnotationInfo nested;
  // With the group's handle as parent the index counts among its children, so 1 is the lime note
  // labelled "nested". Its colour shows that attributes are reached at depth too.
  ASSERT_EQ(library.DwGetAnnotationInfo(document, 1, info.handle, 1, &nested, nullptr), 0);
  std::uint32_t colour = 0;
  ASSERT_EQ(library.DwGetAnnotationAttribute(nested.handle, FILL_COLOR_ATTRIBUTE,
                                             &colour, sizeof colour, nullptr),
            0);
  EXPECT_EQ(colour, LIME_FILL_COLOR);

  // This call overwrites info, so the handle removed next is that of the second annotation, the
  // lime note "first", and no longer the group's.
  ASSERT_EQ(library.DwGetAnnotationInfo(document, 1, 0, 2, &info, nullptr), 0);
  ASSERT_EQ(library.DwRemoveAnnotation(document, info.handle, nullptr), 0);
  ASSERT_EQ(library.DwSaveDocument(document, nullptr), 0);
  ASSERT_EQ(library.DwCloseDocument(document, nullptr), 0);
  Sketch expected = pages;
  // The library's index 2 is offset 1 here. Everything else must come back as it was: the group
  // with its children, the quoted and multi-byte contents, and the page without annotations.
  expected[0].annotations.erase(expected[0].annotations.begin() + 1);
  EXPECT_EQ(ReadSketch(files, "C:\\docs\\a.xdw"), expected);
  EXPECT_EQ(ReadSketch(files, "C:\\docs\\missing.xdw"), std::nullopt);
}

// Members at every level, values of every kind, an empty list of children;
// tokens as nlohmann_json writes them, or some as it does not (2.50, an
// escaped letter).
SketchDocument EveryKindOfMember(bool as_dump_writes) {
  SketchAnnotation nested = LimeNote("nested");
  nested.attributes.push_back({"%Text", "line\none \"quoted\""});
  SketchAnnotation group = Group({nested, Note(std::nullopt)}, "group");
  // 2.5 and 2.50 are the same number but different text. A dump prints a number from its parsed
  // value, so 2.50 can only be compared where tokens are kept as written.
  group.attributes.push_back(
      {"%Score", SketchValue::Json(as_dump_writes ? "2.5" : "2.50")});
  group.members.push_back({"z", SketchValue::Json(R"({"a":[1,{}],"b":null})")});
  SketchAnnotation childless = Note(kYellow);
  // There is no child either way; the flag is what tells an empty list of children from no such
  // member.
  childless.empty_children = true;
  return SketchDocument{
      {{"title", "\xE5\xA0\xB1\xE5\x91\x8A"}, {"n", SketchValue::Number(-7)}},
      {{"text", {group, childless}, {{"rotation", SketchValue::Number(90)}}},
       {SketchValue::Json(as_dump_writes ? "{\"k\":[\"\xC3\xA9\",true]}"
                                         : R"({"k":["\u00e9",true]})"),
        {LimeNote()}},
       {SketchValue::Json("[]"), {}},
       {SketchValue(), {}},  // "content": null
       {std::nullopt, {}}}};  // no content
}

TEST(StandinSketchTest, ReadsBackWhatItWritesWithEveryMember) {
  // The tokens a dump would rewrite are the harder case: equality holds only if values are carried
  // as raw text, with 2.50 and the escaped letter untouched.
  const SketchDocument document = EveryKindOfMember(false);
  const std::string text = SketchText(document);
  EXPECT_EQ(ReadSketchDocument(text), document) << "tokens as written";
  // ReadSketch yields the pages alone; the document's own members, "title" and "n", are left out
  // of its result.
  EXPECT_EQ(ReadSketch(text), document.pages);
  // Laid out as the library writes its files: nlohmann_json's dump(2).
  const std::string as_dump = SketchText(EveryKindOfMember(true));
  // Parsing and dumping again must change no byte. It takes ordered_json, since plain json would
  // sort the members by name, and the newline is added because dump ends without one.
  EXPECT_EQ(as_dump, nlohmann::ordered_json::parse(as_dump).dump(2) + "\n");

  StringSink sink;
  // The writer takes the document's members at once, then the pages one by one in order. Finish
  // comes last, as it writes the end of the list and of the object.
  SketchWriter writer(sink, document.members, SketchWriter::Layout::kPageLines);
  for (const SketchPage& page : document.pages) writer.Page(page);
  writer.Finish();
  EXPECT_EQ(ReadSketchDocument(sink.text), document);
  // The two layouts may differ in white space, so they are compared as parsed values and not as
  // text.
  EXPECT_EQ(nlohmann::ordered_json::parse(sink.text),
            nlohmann::ordered_json::parse(text));
}

TEST(StandinSketchTest, PageLinesPutEachMemberAndPageOnALine) {
  StringSink sink;
  SketchWriter writer(sink, {{"title", "t"}}, SketchWriter::Layout::kPageLines);
  writer.Page({"one", {LimeNote()}});
  // A page without content gets no "content" member at all, yet its list of annotations is written
  // even though it is empty.
  writer.Page({std::nullopt, {}});
  writer.Finish();
  EXPECT_EQ(sink.text,
            "{\n"
            "\"standin-document\":1,\n"
            "\"title\":\"t\",\n"
            "\"pages\":[\n"
            "{\"content\":\"one\",\"annotations\":[{\"type\":32794,"
            "\"attributes\":{\"%FillColor\":12779421}}]},\n"
            "{\"annotations\":[]}\n"
            "]}\n");
}

TEST(StandinSketchTest, MembersAreReadAsTheLibraryReadsThem) {
  const std::string text = R"({"standin-document": 1, "pages": [
    {"content" : "first" , "annotations": [
       {"type": 32794, "attributes": {"%FillColor": 1, "%FillColor": 12779421}},
       {"type": 32794, "attributes": {"\u0025FillColor": -1}, "label": "\u00e9"},
       {"type": 32794, "attributes": {"%FillColor": 4294967296}, "label": 3},
       {"type": 32794, "attributes": {"%FillColor": 12779421, "%FillColor": "x"}},
       {"type": 1, "attributes": {"%FillColor": 12779421}}],
     "content": [ 1.50, {"a" : "b c"} ]}]})";
  std::optional<Sketch> pages = ReadSketch(text);
  ASSERT_TRUE(pages.has_value());
  const SketchPage& page = (*pages)[0];
  EXPECT_EQ(page.content, SketchValue("first"));
  // For content the first one counts, unlike the repeated attributes. Spaces between tokens go,
  // while 1.50 keeps its zero and "b c" its space.
  EXPECT_EQ(page.members,
            (SketchMembers{{"content", SketchValue::Json(R"([1.50,{"a":"b c"}])")}}))
      << "a second content stays a member, its tokens as written";
  ASSERT_EQ(page.annotations.size(), 5u);
  EXPECT_EQ(page.annotations[0].FillColour(), LIME_FILL_COLOR) << "the last counts";
  EXPECT_TRUE(IsLimeMarker(page.annotations[0]));
  EXPECT_EQ(page.annotations[1].FillColour(), 0xFFFFFFFFu) << "its bit pattern";
  EXPECT_EQ(page.annotations[1].Label(), "\xC3\xA9");
  EXPECT_EQ(page.annotations[2].FillColour(), std::nullopt) << "beyond 32 bits";
  EXPECT_EQ(page.annotations[2].Label(), "") << "a label that is no string";
  // The valid number before the string is no fallback: once the last value is unusable, there is
  // no colour.
  EXPECT_EQ(page.annotations[3].FillColour(), std::nullopt) << "the last is text";
  EXPECT_FALSE(IsLimeMarker(page.annotations[4])) << "no sticky note";

  // The library agrees on every one of them.
  MemoryDocumentFiles files;
  // The same text goes into the library, so that both readers are held to one set of answers and
  // cannot drift apart unnoticed.
  files.AddFolder("C:\\docs");
  files.Put("C:\\docs\\a.xdw", text);
  StandinDocumentLibrary library(files);
  DwOpenMode mode;
  DwDocument document = 0;
  ASSERT_EQ(library.DwOpenDocument("C:\\docs\\a.xdw", &document, &mode), 0);
  for (std::int32_t i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    DwAnnotationInfo info;
    ASSERT_EQ(library.DwGetAnnotationInfo(document, 1, 0, i, &info, nullptr), 0);
    std::uint32_t colour = 0;
    // The result decides whether colour means anything: a failed read is turned into nullopt
    // below, to match a sketch that has no usable colour. The library's index i is the sketch's i
    // - 1.
    DwResult read = library.DwGetAnnotationAttribute(
        info.handle, FILL_COLOR_ATTRIBUTE, &colour, sizeof colour, nullptr);
    const std::optional<std::uint32_t> expected =
        page.annotations[static_cast<std::size_t>(i - 1)].FillColour();
    EXPECT_EQ(read == 0 ? std::optional<std::uint32_t>(colour) : std::nullopt,
              expected);
  }
  EXPECT_EQ(library.DwCloseDocument(document, nullptr), 0);
}

TEST(StandinSketchTest, WhatIsNoDocumentIsRefusedWithTheReason) {
  std::string reason;
  EXPECT_EQ(ReadSketch("{\"standin-document\": 1, \"pages\": []}", &reason),
            std::nullopt);
  EXPECT_EQ(reason, "\"pages\" is empty");
  // Well-formed JSON is not enough, the outermost value must be an object. The same string is
  // passed again, so this also shows that the earlier reason is replaced.
  EXPECT_EQ(ReadSketchDocument("[1, 2]", &reason), std::nullopt);
  EXPECT_EQ(reason, "the file is not a JSON object");
}

TEST(StandinSketchTest, ValuesAreJsonText) {
  // A value made from a string holds its JSON form, quotes and escapes included; AsString undoes
  // that. A value made with Json takes the text as it stands.
  EXPECT_EQ(SketchValue("a \"b\"\n").json(), R"("a \"b\"\n")");
  EXPECT_EQ(SketchValue("a \"b\"\n").AsString(), "a \"b\"\n");
  EXPECT_EQ(SketchValue().json(), "null");
  EXPECT_EQ(SketchValue::Number(-12).AsInteger(), -12);
  EXPECT_EQ(SketchValue::Json("1.5").AsInteger(), std::nullopt);
  EXPECT_EQ(SketchValue::Json("[1,2]").AsString(), std::nullopt);
  // Text works for every kind: a string comes out decoded, anything else as its JSON text, where
  // AsString would give nullopt.
  EXPECT_EQ(SketchValue::Json("[1,2]").Text(), "[1,2]");
  EXPECT_EQ(SketchValue::Json(R"("\u3042")").Text(), "\xE3\x81\x82");
}

}  // namespace
}  // namespace limesifter::standin
