// StandinDocumentLibrary in-process, over files in memory: what its index
// can get wrong. Handles must keep naming their annotations through
// removals, insertions (before them, of the same pages twice, of a document
// into itself) and extraction into another document; files must come out as
// the format says, every member where it was; nesting has its limits.
#include "standin/standin_library.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "standin/standin_format.h"
#include "standin/standin_json.h"
#include "standin/standin_memory_files.h"
#include "standin/standin_sketch.h"

namespace limesifter::standin {
namespace {

using Json = nlohmann::ordered_json;

// Most tests compare with this value exactly. TryOpen asks DwFailed instead when it decides
// whether there is a document to close later.
constexpr DwResult kOk = 0;
// NodeSketch gives this type to a node with children; kOddDocument uses the same number for its
// group.
constexpr std::int32_t kGroupType = 32790;
// NodeSketch writes it as a number and Id reads it back into four bytes, so an annotation can be
// recognised without relying on its handle.
constexpr const char* kIdAttribute = "%Id";
const std::string kFolder = "C:\\docs";

// What a page holds in the model of these tests: each annotation known by
// the "%Id" attribute it carries, and by the handle the library gave it.
struct Node {
  // Not unique within a document: inserting the same file twice repeats its ids, and then the
  // handle alone tells the copies apart.
  std::uint32_t id = 0;
  std::vector<Node> children;
  DwAnnotation handle = 0;  // 0 until the library has listed it
};
using Page = std::vector<Node>;

// Turns a model node and everything below it into a sketch. The type follows from the children:
// node 4 with children 5 and 6 becomes a group holding two sticky notes. The handle is left out,
// since it belongs to an open document and not to a file.
SketchAnnotation NodeSketch(const Node& node) {
  SketchAnnotation annotation;
  annotation.type = node.children.empty() ? ANNOTATION_TYPE_STICKY_NOTE : kGroupType;
  annotation.attributes.push_back({kIdAttribute, SketchValue::Number(node.id)});
  for (const Node& child : node.children) {
    annotation.children.push_back(NodeSketch(child));
  }
  return annotation;
}

// Writes the model as the text of a file, which the tests put into files_ and open through the
// library.
std::string DocumentText(const std::vector<Page>& pages) {
  Sketch sketch;
  for (const Page& page : pages) {
    // sketch.size() counts the pages already added, so the first page is numbered 1.
    SketchPage sketch_page{"page " + std::to_string(sketch.size() + 1), {}};
    for (const Node& node : page) sketch_page.annotations.push_back(NodeSketch(node));
    sketch.push_back(std::move(sketch_page));
  }
  return SketchText(sketch);
}

// The pages' annotation ids, "[1 4(5 6)][2][]": from the model, and from a
// file's text.
std::string ShapeOf(const std::vector<Node>& list) {
  std::string shape;
  for (const Node& node : list) {
    // The string is empty only before the first sibling, so blanks stand between siblings and none
    // leads: "1 4(5 6)".
    if (!shape.empty()) shape += " ";
    shape += std::to_string(node.id);
    if (!node.children.empty()) shape += "(" + ShapeOf(node.children) + ")";
  }
  return shape;
}
// Page is itself a vector of Node, so the inner call picks the overload above. A page without
// annotations still shows, as "[]", which keeps page positions comparable.
std::string ShapeOf(const std::vector<Page>& pages) {
  std::string shape;
  for (const Page& page : pages) shape += "[" + ShapeOf(page) + "]";
  return shape;
}
// Builds the same notation as ShapeOf, but from what was read out of a file, so that the two
// strings can be compared directly.
std::string ShapeOfSketch(const std::vector<SketchAnnotation>& list) {
  std::string shape;
  for (const SketchAnnotation& annotation : list) {
    if (!shape.empty()) shape += " ";
    for (const SketchMember& attribute : annotation.attributes) {
      // The value's JSON text is appended as it is; for a whole number that is the same digits
      // std::to_string gives on the model's side.
      if (attribute.name == kIdAttribute) shape += attribute.value.json();
    }
    if (!annotation.children.empty()) {
      shape += "(" + ShapeOfSketch(annotation.children) + ")";
    }
  }
  return shape;
}
std::string ShapeOfFile(const std::optional<std::string>& text) {
  // Neither this text nor "no document" can equal a shape, which starts with "[" or is empty, so a
  // missing or unreadable file fails the comparison and says why.
  if (!text) return "no file";
  std::optional<Sketch> pages = ReadSketch(*text);
  if (!pages) return "no document";
  std::string shape;
  for (const SketchPage& page : *pages) {
    shape += "[" + ShapeOfSketch(page.annotations) + "]";
  }
  return shape;
}

// The model's pages as a file holds them: without handles.
std::vector<Page> WithoutHandles(std::vector<Page> pages) {
  // A std::function, because the lambda has to call itself by name for the children.
  std::function<void(std::vector<Node>&)> clear = [&](std::vector<Node>& list) {
    for (Node& node : list) {
      node.handle = 0;
      clear(node.children);
    }
  };
  for (Page& page : pages) clear(page);
  return pages;
}

// Keeps one library over files in memory, together with the records that Check and CheckAll need
// across documents: which documents are open, which handles have been seen and which were removed.
// A test changes the library and its own model in the same way, then lets CheckAll compare them.
class StandinLibraryTest : public ::testing::Test {
 protected:
  StandinLibraryTest() { files_.AddFolder(kFolder); }
  void TearDown() override {
    // Calls the library and not Close(), which would erase from open_ while this loop runs over
    // it. Documents a test left open, also after a fatal failure, are closed here before the count
    // is checked.
    for (DwDocument document : open_) library_.DwCloseDocument(document, nullptr);
    EXPECT_EQ(library_.OpenDocumentCount(), 0u);
  }

  std::string Path(const std::string& name) { return kFolder + "\\" + name; }
  // Returns the full path, so that a call can stand directly as the argument of Open or TryOpen.
  std::string Put(const std::string& name, const std::string& text) {
    files_.Put(Path(name), text);
    return Path(name);
  }

  // Returns the library's answer without judging it, for tests that expect a refusal.
  DwResult TryOpen(const std::string& path, std::int32_t access,
                   DwDocument* document) {
    DwOpenMode mode;
    mode.access = access;
    DwResult r = library_.DwOpenDocument(path.c_str(), document, &mode);
    // A refused document is not recorded, so TearDown closes just those that were really opened.
    if (!DwFailed(r)) open_.push_back(*document);
    return r;
  }
  DwDocument Open(const std::string& path, std::int32_t access = kOpenForEditing) {
    DwDocument document = 0;
    // The expectation is not fatal: after a failed open the test goes on with whatever handle is
    // in document, and its later calls fail too.
    EXPECT_EQ(TryOpen(path, access, &document), kOk) << path;
    return document;
  }
  void Close(DwDocument document) {
    EXPECT_EQ(library_.DwCloseDocument(document, nullptr), kOk);
    // The document must have come from Open or TryOpen and still be listed in open_; otherwise
    // find returns end(), which erase must not be given.
    open_.erase(std::find(open_.begin(), open_.end(), document));
  }
  std::int32_t PageCount(DwDocument document) {
    DwDocumentInfo info;
    EXPECT_EQ(library_.DwGetDocumentInfo(document, &info), kOk);
    return info.pageCount;
  }
  // Serves two purposes: reading the id of a live annotation, and telling that a handle names
  // nothing any more. Failure is therefore an answer, nullopt, and not a test failure.
  std::optional<std::uint32_t> Id(DwAnnotation annotation) {
    std::uint32_t id = 0;
    if (DwFailed(library_.DwGetAnnotationAttribute(annotation, kIdAttribute,
                                                   &id, sizeof id, nullptr))) {
      return std::nullopt;
    }
    return id;
  }
  // Pages and indexes count from 1, and parent 0 stands for the page's top level: Info(document,
  // 1, 0, 2) is the second top-level annotation of the first page.
  DwAnnotationInfo Info(DwDocument document, std::int32_t page,
                        DwAnnotation parent, std::int32_t index) {
    DwAnnotationInfo info;
    EXPECT_EQ(library_.DwGetAnnotationInfo(document, page, parent, index, &info,
                                           nullptr),
              kOk);
    return info;
  }

  // Walks the list through the library and holds it against the model:
  // the same ids in the same places, and every handle the model learnt
  // before still in its place. Handles seen for the first time are learnt.
  void Check(DwDocument document, std::int32_t page, DwAnnotation parent,
             std::vector<Node>& model, const std::string& where) {
    // A parent's child count was held against the model above it.
    if (parent == 0) {
      DwPageInfo info;
      ASSERT_EQ(library_.DwGetPageInfo(document, page, &info), kOk) << where;
      // Fatal, since comparing entries of lists that differ in length would report one mistake
      // many times. ASSERT leaves only this call of Check; callers further up carry on.
      ASSERT_EQ(info.annotationCount, static_cast<std::int32_t>(model.size()))
          << where;
    }
    for (std::size_t i = 0; i < model.size(); ++i) {
      std::string here = where + "/" + std::to_string(i + 1);
      DwAnnotationInfo info;
      // The library counts from 1 where the model counts from 0, hence i + 1.
      ASSERT_EQ(library_.DwGetAnnotationInfo(document, page, parent,
                                             static_cast<std::int32_t>(i + 1),
                                             &info, nullptr),
                kOk)
          << here;
      Node& node = model[i];
      EXPECT_EQ(Id(info.handle), node.id) << here;
      EXPECT_EQ(info.childCount, static_cast<std::int32_t>(node.children.size()))
          << here;
      // First sight of this annotation: its handle is learnt here, and later calls take the other
      // branch and require the same handle.
      if (node.handle == 0) {
        // seen_ covers the documents of the whole test and is not emptied, so a handle reused
        // after a removal, or shared between two open documents, is reported here.
        EXPECT_TRUE(seen_.insert(info.handle).second)
            << here << ": handle " << info.handle << " given out before";
        node.handle = info.handle;
      } else {
        EXPECT_EQ(info.handle, node.handle) << here << ": the handle changed";
      }
      // The annotation's own handle becomes the parent. For an annotation without children the
      // loop does nothing, and the call still checks that index 1 below it is refused.
      Check(document, page, info.handle, node.children, here);
    }
    // One past the end names nothing.
    DwAnnotationInfo past;
    // With an empty list this asks for index 1, with three entries for index 4.
    EXPECT_EQ(library_.DwGetAnnotationInfo(
                  document, page, parent, static_cast<std::int32_t>(model.size() + 1),
                  &past, nullptr),
              kDwInvalidArgument)
        << where;
  }
  // Handles learnt here are written into pages, so the caller has to pass its model itself and not
  // a copy if later checks are to notice a changed handle. With editable false the attempts to
  // remove are skipped, as for documents opened for reading.
  void CheckAll(DwDocument document, std::vector<Page>& pages,
                const std::string& step, bool editable = true) {
    // Fatal, because the loop below asks the library for each page of the model by number.
    ASSERT_EQ(PageCount(document), static_cast<std::int32_t>(pages.size())) << step;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      Check(document, static_cast<std::int32_t>(p + 1), 0, pages[p],
            step + ": page " + std::to_string(p + 1));
    }
    // removed_ holds handles from any document of the test, so a handle removed in one document
    // must not name something in another either.
    for (DwAnnotation gone : removed_) {
      EXPECT_EQ(Id(gone), std::nullopt) << step << ": removed " << gone;
      if (!editable) continue;
      // Removing a second time must be refused. Should such a call change something after all, the
      // next CheckAll finds the document differing from the model.
      EXPECT_EQ(library_.DwRemoveAnnotation(document, gone, nullptr),
                kDwInvalidArgument)
          << step << ": removed " << gone;
    }
  }
  // Removing an annotation takes its children with it, so the handles of the whole subtree are
  // recorded. Call it before the node is erased from the model, which is where the handles are
  // kept, and after a CheckAll has learnt them.
  void Forget(const Node& node) {
    removed_.push_back(node.handle);
    for (const Node& child : node.children) Forget(child);
  }

  // Declared before library_, which is constructed with it; members are destroyed in reverse
  // order, so the files also outlive the library.
  MemoryDocumentFiles files_;
  StandinDocumentLibrary library_{files_};
  // Documents opened and not yet closed, kept up to date by TryOpen and Close for TearDown.
  std::vector<DwDocument> open_;
  // Every handle Check has learnt during the test, including those since removed or closed.
  std::set<DwAnnotation> seen_;
  // Handles that must name nothing from now on; CheckAll tries each of them again.
  std::vector<DwAnnotation> removed_;
};

// Pages with 0 to 3 annotations, some with children and grandchildren.
std::vector<Page> RandomPages(std::mt19937& random, int count,
                              std::uint32_t* next_id) {
  // Makes a node and, above level 3, one time in four, one to three children. Top-level nodes are
  // level 1, so grandchildren at level 3 are the deepest.
  std::function<Node(int)> node = [&](int level) {
    Node made;
    // The counter belongs to the caller and runs on from call to call, so files generated one
    // after another share no ids.
    made.id = (*next_id)++;
    if (level < 3 && random() % 4 == 0) {
      for (int c = 1 + static_cast<int>(random() % 3); c > 0; --c) {
        made.children.push_back(node(level + 1));
      }
    }
    return made;
  };
  std::vector<Page> pages(static_cast<std::size_t>(count));
  for (Page& page : pages) {
    for (int n = static_cast<int>(random() % 4); n > 0; --n) page.push_back(node(1));
  }
  return pages;
}

// Random removals, insertions (of other files, of pages extracted from the
// document, of the document's own file), saves and extractions, the whole
// document checked against the model after each.
TEST_F(StandinLibraryTest, HandlesKeepNamingTheirAnnotationsThroughEveryChange) {
  // The fixed seed makes a failing step repeatable. The C++ standard fixes what mt19937 yields,
  // and the choices are made with % and not with distributions, whose results may differ between
  // standard libraries.
  std::mt19937 random(20260101);
  std::uint32_t next_id = 1;
  std::vector<Page> model = RandomPages(random, 6, &next_id);
  // What each file holds, by full path and without handles. The map is ordered, so advancing by a
  // random count reaches the same file in every run.
  std::map<std::string, std::vector<Page>> file_pages;
  auto make = [&](const std::string& name, const std::vector<Page>& pages) {
    file_pages[Put(name, DocumentText(pages))] = WithoutHandles(pages);
  };
  make("source.xdw", model);
  make("other.xdw", RandomPages(random, 3, &next_id));
  const std::string source = Path("source.xdw");
  DwDocument document = Open(source);
  CheckAll(document, model, "opened");

  int extracted = 0;
  // Stops at the first fatal failure, after which model and document may no longer correspond.
  // Failed EXPECTs do not end the loop.
  for (int step = 0; step < 250 && !HasFatalFailure(); ++step) {
    std::string name = "step " + std::to_string(step);
    // Out of eight outcomes, three remove, two insert, and one each extracts, saves and reads the
    // saved file.
    switch (random() % 8) {
      case 0: case 1: case 2: {  // remove an annotation at any depth
        // Each entry is a list and an index into it, so that a grandchild is as likely to be
        // chosen as a top-level annotation. The pointers hold because the model is not changed
        // until the erase at the end of this case.
        std::vector<std::pair<std::vector<Node>*, std::size_t>> places;
        std::function<void(std::vector<Node>&)> collect = [&](std::vector<Node>& list) {
          for (std::size_t i = 0; i < list.size(); ++i) {
            places.push_back({&list, i});
            collect(list[i].children);
          }
        };
        for (Page& page : model) collect(page);
        // With nothing left to remove, the step is reduced to the check after the switch.
        if (places.empty()) break;
        auto [list, index] = places[random() % places.size()];
        // A copy, taken with its children, so that Forget has the handles whatever happens to the
        // list.
        Node gone = (*list)[index];
        ASSERT_EQ(library_.DwRemoveAnnotation(document, gone.handle, nullptr), kOk)
            << name;
        Forget(gone);
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
        break;
      }
      case 3: case 4: {  // insert a file at any position
        auto file = file_pages.begin();
        std::advance(file, random() % file_pages.size());
        // From 0 up to and including the page count. With six pages, position 6 becomes page
        // number 7 for the library and appends.
        std::size_t position = random() % (model.size() + 1);
        ASSERT_EQ(library_.DwInsertDocument(document,
                                            static_cast<std::int32_t>(position + 1),
                                            file->first.c_str(), nullptr),
                  kOk)
            << name << ": " << file->first;
        // The inserted nodes carry handle 0, so the CheckAll after the switch demands new handles
        // for them while the pages moved back must keep theirs.
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(position),
                     file->second.begin(), file->second.end());
        break;
      }
      case 5: {  // extract a page, to be inserted later on
        // The model starts with six pages and no step takes one away, so the divisor is not zero.
        std::size_t page = random() % model.size();
        // A new name for each extraction, so earlier extracts stay available for insertion with
        // the contents recorded for them.
        std::string path = Path("extract" + std::to_string(++extracted) + ".xdw");
        ASSERT_EQ(library_.DwExtractPage(document, static_cast<std::int32_t>(page + 1),
                                         path.c_str(), nullptr),
                  kOk)
            << name;
        // Taken from the model as it stands, with removals that have not been saved.
        file_pages[path] = WithoutHandles({model[page]});
        break;
      }
      case 6: {  // save: the document's own file is what it holds now
        ASSERT_EQ(library_.DwSaveDocument(document, nullptr), kOk) << name;
        // From here on, inserting the source file brings in the pages as just saved, including
        // those inserted earlier.
        file_pages[source] = WithoutHandles(model);
        break;
      }
      case 7: {  // what the file holds
        // A copy, because CheckAll writes handles into the pages it is given, and the entries of
        // file_pages must stay without them.
        std::vector<Page> saved = file_pages[source];
        // The same file is opened a second time while the first document is being edited. It must
        // show the last saved state, and its handles must differ from those already seen.
        DwDocument again = Open(source, kOpenForReading);
        CheckAll(again, saved, name + " (the saved file)", false);
        Close(again);
        break;
      }
    }
    // Runs after extracting, saving and rereading too, which must leave the edited document and
    // its handles as they were.
    CheckAll(document, model, name);
  }
  // These two make sure that the random run really removed and inserted a fair amount, so that the
  // checks above were not passed by doing little.
  EXPECT_GT(removed_.size(), 20u);
  EXPECT_GT(model.size(), 20u);

  Close(document);
  // Covers handles removed earlier and those of the reread copies as well as the ones alive until
  // the document was closed.
  for (DwAnnotation handle : seen_) {
    EXPECT_EQ(Id(handle), std::nullopt) << "closed with its document";
  }
}

// Three pages of one annotation each (ids 1, 2, 3) and a group (ids 4: 5, 6)
// on the first.
std::vector<Page> SmallPages(std::uint32_t base = 0) {
  // The base shifts the ids to keep documents apart: with base 100 the first page is "101 104(105
  // 106)".
  return {{Node{base + 1, {}}, Node{base + 4, {Node{base + 5, {}}, Node{base + 6, {}}}}},
          {Node{base + 2, {}}},
          {Node{base + 3, {}}}};
}

TEST_F(StandinLibraryTest, APageExtractedIntoAnotherOpenDocumentGetsHandlesOfItsOwn) {
  std::vector<Page> a = SmallPages();
  std::vector<Page> b = SmallPages(100);
  DwDocument first = Open(Put("a.xdw", DocumentText(a)));
  DwDocument second = Open(Put("b.xdw", DocumentText(b)));
  CheckAll(first, a, "a opened");
  CheckAll(second, b, "b opened");

  // An unsaved removal in the first travels with its page.
  ASSERT_EQ(library_.DwRemoveAnnotation(first, a[0][1].children[0].handle, nullptr),
            kOk);
  // Before the erase in the next statement, which destroys the node that holds the handle.
  Forget(a[0][1].children[0]);
  a[0][1].children.erase(a[0][1].children.begin());
  const std::string page = Path("page1.xdw");
  ASSERT_EQ(library_.DwExtractPage(first, 1, page.c_str(), nullptr), kOk);
  ASSERT_EQ(library_.DwInsertDocument(second, 2, page.c_str(), nullptr), kOk);
  // Page number 2 is index 1. The copied page drops its handles, as the second document has to
  // give it new ones; b then reads [101 104(105 106)][1 4(6)][102][103].
  b.insert(b.begin() + 1, WithoutHandles({a[0]})[0]);
  CheckAll(second, b, "inserted into b");
  CheckAll(first, a, "a after the extraction");

  // The copy and the original are apart.
  ASSERT_EQ(library_.DwRemoveAnnotation(second, b[1][0].handle, nullptr), kOk);
  Forget(b[1][0]);
  b[1].erase(b[1].begin());
  CheckAll(first, a, "a after a removal in b");
  CheckAll(second, b, "b after a removal in b");
  // The handle is still alive in the first document, so the refusal must come from its being used
  // with the wrong one.
  EXPECT_EQ(library_.DwRemoveAnnotation(second, a[0][0].handle, nullptr),
            kDwInvalidArgument)
      << "a's handle does not name anything in b";
  DwAnnotationInfo info;
  // Page 2 of b does hold a copy of this group, with a child at index 1, so the call is refused
  // for the parent handle and not for want of a child.
  EXPECT_EQ(library_.DwGetAnnotationInfo(second, 2, a[0][1].handle, 1, &info,
                                         nullptr),
            kDwInvalidArgument)
      << "nor is it a parent there";

  Close(first);
  // Handles end with their document, while the page copied into b goes on without it.
  EXPECT_EQ(Id(a[0][0].handle), std::nullopt);
  CheckAll(second, b, "b after a was closed");
}

TEST_F(StandinLibraryTest, APageInsertedTwiceIsTwoPagesWithHandlesOfTheirOwn) {
  std::vector<Page> model = SmallPages();
  DwDocument document = Open(Put("a.xdw", DocumentText(model)));
  const std::string once = Put("once.xdw", DocumentText({SmallPages(10)[0]}));
  for (int copy = 0; copy < 2; ++copy) {
    // Both insertions go in at page 4, so the second copy ends up in front of the first.
    ASSERT_EQ(library_.DwInsertDocument(document, 4, once.c_str(), nullptr), kOk);
    model.insert(model.begin() + 3, SmallPages(10)[0]);
  }
  CheckAll(document, model, "inserted twice");
  // model[3] is the copy inserted last. Removing its group 14 must leave the other copy's group,
  // with the same ids, in place.
  ASSERT_EQ(library_.DwRemoveAnnotation(document, model[3][1].handle, nullptr), kOk);
  Forget(model[3][1]);
  model[3].erase(model[3].begin() + 1);
  CheckAll(document, model, "one copy changed");
  ASSERT_EQ(library_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(ShapeOfFile(files_.Get(Path("a.xdw"))), ShapeOf(model));
  // Pins the model itself to a written-out shape, so that the comparison above does not rest on
  // the model alone.
  EXPECT_EQ(ShapeOf(model), "[1 4(5 6)][2][3][11][11 14(15 16)]");
}

TEST_F(StandinLibraryTest, ADocumentInsertedIntoItselfTakesItsFileAsSaved) {
  std::vector<Page> model = SmallPages();
  const std::string path = Put("a.xdw", DocumentText(model));
  DwDocument document = Open(path);
  CheckAll(document, model, "opened");
  ASSERT_EQ(library_.DwRemoveAnnotation(document, model[1][0].handle, nullptr), kOk);
  Forget(model[1][0]);
  // The page stays, without annotations, and appears as "[]" in the shape expected below.
  model[1].clear();

  // The file still has what was removed in memory.
  ASSERT_EQ(library_.DwInsertDocument(document, 1, path.c_str(), nullptr), kOk);
  // The file as first written, annotation 2 included, since nothing has been saved yet.
  std::vector<Page> file = SmallPages();
  model.insert(model.begin(), file.begin(), file.end());
  CheckAll(document, model, "inserted into itself");
  ASSERT_EQ(library_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(ShapeOfFile(files_.Get(path)), "[1 4(5 6)][2][3][1 4(5 6)][][3]");

  // And again: now the file holds six pages.
  ASSERT_EQ(library_.DwInsertDocument(document, 7, path.c_str(), nullptr), kOk);
  // Copied first, because a vector's insert must not be given iterators into that same vector; the
  // copy also drops the handles, as the new pages need their own.
  std::vector<Page> saved = WithoutHandles(model);
  model.insert(model.end(), saved.begin(), saved.end());
  CheckAll(document, model, "inserted into itself again");
}

// Members named in odd places and orders, at every level, and text spaced
// any way: what is written is dump(2) of what was read.
const char* const kOddDocument = R"({"first": [1, {"x": null}],
  "standin-document" :1,"title":"odd",
  "pages": [
    {"before": {"k": [ ]}, "annotations": [
        {"attributes": {"%Text": "a \"quoted\" \\ note", "%FillColor": 12779421},
         "zz": 1, "type": 32794},
        {"children": [{"type": 32794, "note": "child", "attributes": {}},
                      {"attributes": {"%FillColor": 1}, "type": 32794,
                       "children": []}],
         "type": 32790, "attributes": {"%Name": "g"}, "after": true}],
     "content": {"text": "one", "figures": [[1, 2], [], {}]}, "rotation": 90},
    {"annotations": [], "content": "two"},
    {"content": null, "annotations": [{"type": -5, "attributes": {"%N": -1}}]}],
  "last": {"nested": {"deeper": ["x"]}}}
)";

// ordered_json keeps members in the order they were read, so comparing this text also finds a
// member that has changed its place.
std::string Dumped(const Json& json) { return json.dump(2) + "\n"; }

TEST_F(StandinLibraryTest, FilesAreDumpWithTwoBlanksEveryMemberWhereItWas) {
  const Json original = Json::parse(kOddDocument);
  const std::string path = Put("odd.xdw", kOddDocument);
  DwDocument document = Open(path);
  ASSERT_EQ(library_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(files_.Get(path), Dumped(original));

  for (std::int32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    std::string out = Path("page" + std::to_string(page) + ".xdw");
    ASSERT_EQ(library_.DwExtractPage(document, page, out.c_str(), nullptr), kOk);
    // Members beside "pages", such as "title" and "last", belong in the extracted file too, so the
    // expectation starts from the whole document and exchanges just the page list.
    Json expected = original;
    // Assigning to a name that exists keeps its position among the members. The library's page 1
    // is index 0 here.
    expected["pages"] = Json::array({original["pages"][page - 1]});
    EXPECT_EQ(files_.Get(out), Dumped(expected));
  }

  // Removed: the group's first child, then the first top-level note.
  DwAnnotation group = Info(document, 1, 0, 2).handle;
  ASSERT_EQ(library_.DwRemoveAnnotation(document, Info(document, 1, group, 1).handle,
                                        nullptr),
            kOk);
  ASSERT_EQ(library_.DwRemoveAnnotation(document, Info(document, 1, 0, 1).handle,
                                        nullptr),
            kOk);
  // Inserted: the odd document's pages again, after the first.
  ASSERT_EQ(library_.DwInsertDocument(document, 2, path.c_str(), nullptr), kOk);
  ASSERT_EQ(library_.DwSaveDocument(document, nullptr), kOk);
  Json expected = original;
  Json& first = expected["pages"][0];
  // The child goes first, while the group is still at index 1; after the next line it would be at
  // index 0.
  first["annotations"][1]["children"].erase(0);
  first["annotations"].erase(0);
  // Six pages are expected: the edited first page, the three from the file, then the document's
  // own second and third.
  Json pages = Json::array({first});
  for (const Json& page : original["pages"]) pages.push_back(page);
  pages.push_back(expected["pages"][1]);
  pages.push_back(expected["pages"][2]);
  expected["pages"] = pages;
  EXPECT_EQ(files_.Get(path), Dumped(expected));
}

// A document's own text is written with its tokens as they were; an
// inserted document's text is kept as RapidJSON's Writer writes it: its
// numbers as they were, its strings quoted again.
TEST_F(StandinLibraryTest, InsertedPagesKeepTheirNumbersAndAreQuotedAgain) {
  const std::string text =
      R"({"standin-document": 1, "pages": [{"content": [1.50, 1E2, "\u00e9\/"],)"
      R"( "annotations": [{"type": 1, "attributes": {"%T\u0061g": "\u0001"}}]}]})";
  const std::string path = Put("tokens.xdw", text);
  DwDocument document = Open(path);
  ASSERT_EQ(library_.DwInsertDocument(document, 2, path.c_str(), nullptr), kOk);
  ASSERT_EQ(library_.DwSaveDocument(document, nullptr), kOk);
  // The three gaps take, in order, the content string, the attribute's name and its value. The
  // indentation is that of a page inside the document's "pages" array.
  const std::string page =
      "{\n      \"content\": [\n        1.50,\n        1E2,\n        %s\n"
      "      ],\n      \"annotations\": [\n        {\n          \"type\": 1,\n"
      "          \"attributes\": {\n            %s: %s\n          }\n"
      "        }\n      ]\n    }";
  // Each replace fills the first gap still left, so a filled-in text must not itself contain "%s".
  auto with = [&](const char* string, const char* name, const char* value) {
    std::string filled = page;
    filled.replace(filled.find("%s"), 2, string);
    filled.replace(filled.find("%s"), 2, name);
    filled.replace(filled.find("%s"), 2, value);
    return filled;
  };
  EXPECT_EQ(files_.Get(path),
            "{\n  \"standin-document\": 1,\n  \"pages\": [\n    " +
                with(R"("\u00e9\/")", R"("%T\u0061g")", R"("\u0001")") + ",\n    " +
                with("\"\xC3\xA9/\"", R"("%Tag")", R"("\u0001")") + "\n  ]\n}\n");
  const Json saved = Json::parse(files_.Get(path).value_or(""));
  // The texts differ but the values do not: quoting again must not change what a JSON reader sees.
  EXPECT_EQ(saved["pages"][0], saved["pages"][1]);
}

TEST_F(StandinLibraryTest, MembersItReadsMustBeNamedOnceOthersAreKeptAsWritten) {
  // Wraps one annotation in the smallest document around it, so that a case differs from an
  // accepted document in that annotation alone.
  auto page_with = [](const std::string& annotation) {
    return R"({"standin-document": 1, "pages": [{"annotations": [)" + annotation +
           "]}]}";
  };
  const struct {
    const char* name;
    std::string text;
  } refused[] = {
      {"format twice", R"({"standin-document": 1, "standin-document": 1, "pages": [{"annotations": []}]})"},
      {"pages twice", R"({"standin-document": 1, "pages": [{"annotations": []}], "pages": [{"annotations": []}]})"},
      {"annotations twice", R"({"standin-document": 1, "pages": [{"annotations": [], "annotations": []}]})"},
      {"type twice", page_with(R"({"type": 1, "type": 2, "attributes": {}})")},
      {"attributes twice", page_with(R"({"type": 1, "attributes": {}, "attributes": {}})")},
      {"children twice", page_with(R"({"type": 1, "attributes": {}, "children": [], "children": []})")},
      {"escaped, still twice", page_with(R"({"type": 1, "\u0074ype": 2, "attributes": {}})")},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    DwDocument document = 0;
    EXPECT_EQ(TryOpen(Put("twice.xdw", c.text), kOpenForReading, &document),
              kDwBadFormat);
  }

  // Named twice where the library does not look: both stay. Of attributes
  // named twice, the last is read, as JSON readers read it.
  const std::string kept = Put(
      "kept.xdw", page_with(R"({"type": 1, "note": "a", "attributes": {"%N": 1, "%N": 2}, "note": "b"})"));
  // Opening must succeed here although "note" and "%N" each occur twice.
  DwDocument document = Open(kept);
  std::uint32_t value = 0;
  ASSERT_EQ(library_.DwGetAnnotationAttribute(Info(document, 1, 0, 1).handle, "%N",
                                              &value, sizeof value, nullptr),
            kOk);
  EXPECT_EQ(value, 2u);
  ASSERT_EQ(library_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(files_.Get(kept),
            "{\n  \"standin-document\": 1,\n  \"pages\": [\n    {\n"
            "      \"annotations\": [\n        {\n          \"type\": 1,\n"
            "          \"note\": \"a\",\n          \"attributes\": {\n"
            "            \"%N\": 1,\n            \"%N\": 2\n          },\n"
            "          \"note\": \"b\"\n        }\n      ]\n    }\n  ]\n}\n");
}

// A control character in a string is no JSON, however long the string
// around it (RapidJSON 1.1.0's SSE2 steps took 0x1A to 0x1F in long runs).
TEST_F(StandinLibraryTest, ControlCharactersInStringsAreNoDocument) {
  const std::string target = Put("target.xdw", DocumentText(SmallPages()));
  // Stays open through the loop, so that each bad file is tried both by opening it and by
  // inserting it.
  DwDocument editor = Open(target);
  for (char control : {'\x01', '\x1A', '\x1F'}) {
    SCOPED_TRACE(static_cast<int>(control));
    const std::string text =
        R"({"standin-document": 1, "pages": [{"content": "a page whose text runs )"
        R"(on for more than sixteen bytes )" +
        std::string(1, control) + R"( and on", "annotations": []}]})";
    const std::string path = Put("control.xdw", text);
    DwDocument refused = 0;
    EXPECT_EQ(TryOpen(path, kOpenForReading, &refused), kDwBadFormat);
    EXPECT_EQ(library_.DwInsertDocument(editor, 1, path.c_str(), nullptr),
              kDwBadFormat);
  }
  // Still the three pages of SmallPages: a refused insertion must not leave part of a file behind.
  EXPECT_EQ(PageCount(editor), 3);
}

TEST_F(StandinLibraryTest, ByteOrderMarkIsPassedOverAndNotWrittenBack) {
  const std::string text =
      "\xEF\xBB\xBF{\"standin-document\": 1, \"pages\": [{\"annotations\": []}]}";
  const std::string path = Put("bom.xdw", text);
  DwDocument document = Open(path);
  ASSERT_EQ(library_.DwSaveDocument(document, nullptr), kOk);
  // The expected text is parsed from behind the three bytes of the mark, so a mark written back
  // would show as a difference.
  EXPECT_EQ(files_.Get(path), Dumped(Json::parse(text.substr(3))));
}

// Brackets nested to the limit (512, the document's own object counting as
// 1) wherever JSON may nest, and one more.
TEST_F(StandinLibraryTest, NestingDeeperThan512BracketsIsNoDocument) {
  // Makes depth brackets around a single 0, so the deepest point of the text is exactly depth
  // below the place it is put in.
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + "0" +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // Each place with the brackets already open around it.
  struct Place {
    const char* name;
    int around;
    // A plain function pointer is enough, as the lambdas below capture nothing.
    std::string (*text)(const std::string& value);
  };
  const Place places[] = {
      {"a document member", 1,
       [](const std::string& v) {
         return R"({"standin-document": 1, "deep": )" + v +
                R"(, "pages": [{"annotations": []}]})";
       }},
      {"a page's content", 3,
       [](const std::string& v) {
         // Three are open around the value: the document's object, the "pages" array and the
         // page's object.
         return R"({"standin-document": 1, "pages": [{"content": )" + v +
                R"(, "annotations": []}]})";
       }},
      {"an annotation member", 5,
       [](const std::string& v) {
         return R"({"standin-document": 1, "pages": [{"annotations": [{"type": 1, "attributes": {}, "deep": )" +
                v + "}]}]}";
       }},
      {"an attribute", 6,
       [](const std::string& v) {
         return R"({"standin-document": 1, "pages": [{"annotations": [{"type": 1, "attributes": {"%Deep": )" +
                v + "}}]}]}";
       }},
      {"a child's attribute", 8,
       [](const std::string& v) {
         // Five brackets lead to the annotation's object; the "children" array, the child's object
         // and its "attributes" make eight.
         return R"({"standin-document": 1, "pages": [{"annotations": [{"type": 1, "attributes": {}, "children": [{"type": 2, "attributes": {"%Deep": )" +
                v + "}}]}]}]}";
       }},
  };
  const std::string target = Put("target.xdw", DocumentText(SmallPages()));
  DwDocument editor = Open(target);
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    // Fills up to the limit exactly: for a page's content, 512 - 3 = 509 brackets inside the three
    // around it.
    const std::string deepest = place.text(nested(kMaxJsonDepth - place.around));
    const std::string path = Put("deepest.xdw", deepest);
    DwDocument document = Open(path, kOpenForReading);
    const std::string out = Path("out.xdw");
    // Clears away the file of the round before, so the text compared below can only come from this
    // extraction.
    files_.Remove(out);
    ASSERT_EQ(library_.DwExtractPage(document, 1, out.c_str(), nullptr), kOk);
    EXPECT_EQ(files_.Get(out), Dumped(Json::parse(deepest)));
    Close(document);
    DwDocument extracted = 0;
    // An extracted page sits as deep in its new document as in the old one, so a file at the limit
    // must yield one that can be opened again.
    EXPECT_EQ(TryOpen(out, kOpenForReading, &extracted), kOk);

    const std::string deeper =
        Put("deeper.xdw", place.text(nested(kMaxJsonDepth - place.around + 1)));
    DwDocument refused = 0;
    EXPECT_EQ(TryOpen(deeper, kOpenForReading, &refused), kDwBadFormat);
    EXPECT_EQ(library_.DwInsertDocument(editor, 1, deeper.c_str(), nullptr),
              kDwBadFormat);
  }
  // Far deeper than any stack would follow.
  const std::string abyss = Put("abyss.xdw", places[1].text(nested(100000)));
  DwDocument refused = 0;
  EXPECT_EQ(TryOpen(abyss, kOpenForReading, &refused), kDwBadFormat);
  EXPECT_EQ(library_.DwInsertDocument(editor, 1, abyss.c_str(), nullptr),
            kDwBadFormat);
  EXPECT_EQ(PageCount(editor), 3);
}

}  // namespace
}  // namespace limesifter::standin
