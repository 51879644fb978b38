/*
 * Builds the reference scenarios and works out what a correct run must leave behind. The document
 * texts come from the sample writer or from a sketch made here, and are held in memory so that
 * each run can write its own copies. OutputName and ExpectedPages tell the checks, from the
 * source's name, text and style alone, which file to look for and which pages it should hold.
 */
#include "tests/sweep/sweep_scenarios.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/command_identity.h"
#include "standin/standin_sketch.h"
#include "standin/standin_tools.h"
#ifdef _WIN32
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/win32_whole_file.h"
#else
#include "tests/support/posix_scratch.h"
#include "tests/support/posix_whole_file.h"
#endif

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kJapaneseSample = u8"\u5831\u544A\u66F8.xdw";

// The sample documents of the demonstration, as the host's "sample" writes
// them, by name.
std::vector<SweepFile> SampleDocuments() {
  ScratchFolder scratch("limesifter-sweep-samples");
  const fs::path dir = scratch.path();
  std::ostringstream report;
  std::vector<SweepFile> samples;
  if (!scratch.path().empty() &&
      standin::WriteSampleDocuments(dir.u8string(), report)) {
    // The names in UTF-8 as the tool writes them (this file's own literals
    // are code page 932).
    for (const char* name : {standin::kSampleMarked, standin::kSampleUnmarked,
                             kJapaneseSample}) {
      const fs::path path = dir / fs::u8path(name);
      // A sample that cannot be read stays in the list with an empty text.
      samples.push_back({name, ReadWholeFile(path.native()).value_or("")});
    }
  }
  return samples;
}

const std::string& SampleText(const std::vector<SweepFile>& samples,
                              const char* name) {
  // Static, because the function returns a reference that must outlive the call when no sample has
  // the name.
  static const std::string none;
  for (const SweepFile& file : samples) {
    if (file.name == name) return file.text;
  }
  return none;
}

// Six pages, markers on 1, 3 (two) and 6: the third marked page is the last.
// Between them, notes that mark nothing.
std::string ThirdMarkIsLast() {
  using standin::Group;
  using standin::LimeNote;
  using standin::Note;
  constexpr std::uint32_t kYellow = 0x0080FFFF;
  // The expected output is first, third and sixth. The lime note on the fifth page sits inside a
  // group and so does not mark it. With markers omitted, the first and sixth pages keep their
  // yellow note and the third its colourless one.
  return standin::SketchText({
      {"first", {LimeNote("m1"), Note(kYellow, "yellow")}},
      {"second", {Note(kYellow, "yellow")}},
      {"third", {Note(std::nullopt, "colourless"), LimeNote("m3a"),
                 LimeNote("m3b")}},
      {"fourth", {}},
      {"fifth", {Group({LimeNote("nested")}, "group")}},
      {"sixth", {Note(kYellow, "yellow"), LimeNote("m6")}},
  });
}

}  // namespace

std::vector<SweepScenario> ReferenceScenarios() {
  const std::vector<SweepFile> samples = SampleDocuments();
  const std::string& marked = SampleText(samples, standin::kSampleMarked);
  const std::string& unmarked = SampleText(samples, standin::kSampleUnmarked);
  // The Japanese sample's text under an ASCII name: paths stay plain.
  const std::string& japanese = SampleText(samples, kJapaneseSample);
  // A nullopt style means no profile at all, while 0u is a profile that exists with no option set.
  // Both keep the markers, but only the first makes the checks expect the missing-profile message.
  // The texts are copied into the scenarios, so they outlive samples.
  return {
      {"a_sample_without_profile", {{"marked.xdw", marked}}, std::nullopt},
      {"b_sample_removing_markers", {{"marked.xdw", marked}}, STYLE_OMIT_MARKERS},
      {"c_three_files_second_unmarked",
       {{"marked.xdw", marked}, {"unmarked.xdw", unmarked},
        {"report.xdw", japanese}},
       0u},
      {"d_third_marked_page_last", {{"last.xdw", ThirdMarkIsLast()}},
       STYLE_OMIT_MARKERS},
  };
}

std::string OutputName(const std::string& source_name) {
  // Only the last extension is replaced: "a.b.xdw" keeps "a.b" before the suffix. Without a dot,
  // rfind gives npos and substr keeps the whole name.
  const std::size_t dot = source_name.rfind('.');
  return source_name.substr(0, dot) + u8"-\u62BD\u51FA.xdw";
}

// Takes the page by value, so the caller's page keeps its markers; the remaining annotations stay
// in order.
standin::SketchPage WithoutMarkers(standin::SketchPage page) {
  std::vector<standin::SketchAnnotation>& annotations = page.annotations;
  annotations.erase(std::remove_if(annotations.begin(), annotations.end(),
                                   standin::IsLimeMarker),
                    annotations.end());
  return page;
}

standin::Sketch ExpectedPages(const std::string& source_text,
                              std::uint32_t style) {
  standin::Sketch pages;
  std::optional<standin::Sketch> source = standin::ReadSketch(source_text);
  // A source that cannot be read as a sketch gives no pages, the same result as one without marked
  // pages.
  if (!source) return pages;
  for (const standin::SketchPage& page : *source) {
    if (std::none_of(page.annotations.begin(), page.annotations.end(),
                     standin::IsLimeMarker)) {
      continue;
    }
    pages.push_back((style & STYLE_OMIT_MARKERS) != 0 ? WithoutMarkers(page)
                                                      : page);
  }
  return pages;
}

}  // namespace limesifter::testing
