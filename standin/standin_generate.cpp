// standin_generate: writes a large stand-in document for the benchmark,
// through the sketches' writer; bench/generate.py builds and runs it.
//
//   standin_generate --pages N --marked NUM/DEN --max-other M --seed S [--out FILE]
//
// Every page has content of a realistic size (a title, a paragraph, a table
// of figures) and 0 to M annotations that are not markers: yellow and
// uncoloured sticky notes, lime annotations of another type, text notes and
// groups whose children may hold a lime sticky note. The share NUM/DEN of
// pages, spread evenly, carries a lime marker at a random place among them,
// one marked page in five two. The same arguments always give the same
// bytes: the randomness is a generator of its own (splitmix64). The text is
// laid out a page a line (SketchWriter::Layout::kPageLines).
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ports/document_library.h"
#include "standin/standin_json.h"
#include "standin/standin_sketch.h"

namespace limesifter::standin {
namespace {

constexpr std::uint32_t kYellow = 8454143;
constexpr std::uint32_t kSkyBlue = 16763904;
constexpr std::int32_t kTextNote = 32775;
constexpr std::int32_t kGroup = 32790;
constexpr std::int32_t kLimeOfAnotherType = 32773;

const std::vector<std::string> kWords = {
    "sales",  "region",   "quarter",  "forecast", "budget",  "review",
    "margin", "customer", "order",    "supplier", "invoice", "delivery",
    "schedule", "revenue", "target",  "growth",   "contract", "meeting",
    "summary", "approval", "staff",   "project",  "risk",    "cost",
    "estimate", "plan",   "result"};
const std::vector<std::string> kJapaneseWords = {
    "売上", "地域", "予算", "計画", "会議", "報告",
    "承認", "顧客", "契約", "納期", "見積", "結果"};
const std::vector<std::string> kAuthors = {"Sato",     "Suzuki", "Takahashi",
                                           "Tanaka",   "Watanabe", "Ito"};

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 <= result < n (the tiny modulo bias does not matter here).
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
  const std::string& Pick(const std::vector<std::string>& items) {
    return items[Below(items.size())];
  }

 private:
  std::uint64_t state_;
};

struct Parameters {
  std::uint64_t pages = 0;
  std::uint64_t marked_numerator = 1;  // the share of marked pages
  std::uint64_t marked_denominator = 10;
  std::uint64_t max_other = 3;
  std::string seed = "1";  // as given, possibly negative
  std::uint64_t seed_bits = 1;  // its 64-bit pattern
  const char* out = nullptr;
};

std::string Sentence(SplitMix64& random, std::uint64_t words) {
  std::string text;
  for (std::uint64_t i = 0; i < words; ++i) {
    if (i > 0) text += ' ';
    text += random.Pick(kWords);
  }
  text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text + ".";
}

SketchValue Content(SplitMix64& random, std::uint64_t number) {
  std::string title = "Page " + std::to_string(number) + ": ";
  title += random.Pick(kWords);
  title += ' ';
  title += random.Pick(kWords);
  std::string text;
  for (int i = 0; i < 2; ++i) {
    if (i > 0) text += ' ';
    std::uint64_t words = 6 + random.Below(5);
    text += Sentence(random, words);
  }
  std::string json = "{\"title\":" + QuotedJson(title) +
                     ",\"text\":" + QuotedJson(text) + ",\"figures\":[";
  std::uint64_t figures = 3 + random.Below(2);
  for (std::uint64_t i = 0; i < figures; ++i) {
    if (i > 0) json += ',';
    json += std::to_string(random.Below(100000));
  }
  json += ']';
  if (random.Below(4) == 0) {
    std::string note;
    for (int i = 0; i < 4; ++i) {
      if (i > 0) note += "、";
      note += random.Pick(kJapaneseWords);
    }
    json += ",\"note\":" + QuotedJson(note + "。");
  }
  return SketchValue::Json(json + "}");
}

SketchAnnotation WithText(SketchAnnotation annotation, const std::string& text) {
  annotation.attributes.push_back({"%Text", text});
  return annotation;
}

SketchAnnotation Marker(SplitMix64& random) {
  return WithText(LimeNote(), "Take this page (" + random.Pick(kAuthors) + ")");
}

// An annotation that does not mark its page.
SketchAnnotation OtherAnnotation(SplitMix64& random) {
  switch (random.Below(6)) {
    case 0: {
      std::uint32_t colour = random.Below(2) == 0 ? kYellow : kSkyBlue;
      return WithText(Note(colour), Sentence(random, 2));
    }
    case 1:
      return WithText(Note(std::nullopt), Sentence(random, 1));
    case 2:
      return AnnotationOf(kLimeOfAnotherType, LIME_FILL_COLOR);
    case 3: {
      SketchAnnotation text =
          WithText(AnnotationOf(kTextNote, std::nullopt), Sentence(random, 2));
      text.members.push_back({"author", random.Pick(kAuthors)});
      return text;
    }
    case 4: {
      std::vector<SketchAnnotation> children = {
          WithText(AnnotationOf(kTextNote, std::nullopt), Sentence(random, 1))};
      // A lime sticky note inside a group: nested, so not a marker.
      std::uint64_t at = random.Below(2);
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(at),
                      Marker(random));
      SketchAnnotation group = Group(std::move(children));
      group.attributes.push_back(
          {"%Name", "Group " + std::to_string(random.Below(100))});
      return group;
    }
    default: {
      SketchAnnotation group = Group(
          {WithText(AnnotationOf(kTextNote, std::nullopt), Sentence(random, 1))});
      group.attributes.push_back(
          {"%Name", "Group " + std::to_string(random.Below(100))});
      return group;
    }
  }
}

SketchPage Page(SplitMix64& random, std::uint64_t number, bool marked,
                std::uint64_t max_other) {
  SketchPage page;
  std::uint64_t others = random.Below(max_other + 1);
  for (std::uint64_t i = 0; i < others; ++i) {
    page.annotations.push_back(OtherAnnotation(random));
  }
  if (marked) {
    std::uint64_t markers = random.Below(5) == 0 ? 2 : 1;
    for (std::uint64_t i = 0; i < markers; ++i) {
      std::uint64_t at = random.Below(page.annotations.size() + 1);
      page.annotations.insert(
          page.annotations.begin() + static_cast<std::ptrdiff_t>(at),
          Marker(random));
    }
  }
  page.content = Content(random, number);
  return page;
}

// Evenly spread: page p is marked when floor(p * share) steps up at p.
bool IsMarked(const Parameters& parameters, std::uint64_t page) {
  return page * parameters.marked_numerator / parameters.marked_denominator !=
         (page - 1) * parameters.marked_numerator / parameters.marked_denominator;
}

class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  void Write(const char* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, file_) != size) failed = true;
  }
  bool failed = false;

 private:
  std::FILE* file_;
};

bool Number(const char* text, std::uint64_t* value) {
  char* end = nullptr;
  if (!*text || *text == '-') return false;
  *value = std::strtoull(text, &end, 10);
  return *end == '\0';
}

bool ReadArguments(int argc, char** argv, Parameters* parameters) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--pages") {
      if (!Number(value, &parameters->pages) || parameters->pages == 0) return false;
    } else if (name == "--marked") {
      std::string share = value;
      std::size_t slash = share.find('/');
      if (slash == std::string::npos ||
          !Number(share.substr(0, slash).c_str(), &parameters->marked_numerator) ||
          !Number(share.substr(slash + 1).c_str(), &parameters->marked_denominator) ||
          parameters->marked_denominator == 0 ||
          parameters->marked_numerator > parameters->marked_denominator) {
        return false;
      }
    } else if (name == "--max-other") {
      if (!Number(value, &parameters->max_other) || parameters->max_other > 3) {
        return false;
      }
    } else if (name == "--seed") {
      // From -2^63 to 2^64-1; a negative one stands for its bit pattern.
      char* end = nullptr;
      errno = 0;
      parameters->seed_bits =
          *value == '-' ? static_cast<std::uint64_t>(std::strtoll(value, &end, 10))
                        : std::strtoull(value, &end, 10);
      if (!*value || *end != '\0' || errno == ERANGE) return false;
      parameters->seed = value;
    } else if (name == "--out") {
      parameters->out = value;
    } else {
      return false;
    }
  }
  // Page numbers times the share's numerator must not run over.
  return argc % 2 == 1 && parameters->pages > 0 &&
         parameters->pages <= UINT64_MAX / (parameters->marked_numerator + 1);
}

std::string ShareText(const Parameters& parameters) {
  std::string text = std::to_string(parameters.marked_numerator);
  if (parameters.marked_denominator != 1) {
    text += "/" + std::to_string(parameters.marked_denominator);
  }
  return text;
}

int Generate(const Parameters& parameters) {
  std::FILE* file = parameters.out ? std::fopen(parameters.out, "wb") : stdout;
  if (!file) {
    std::perror(parameters.out);
    return 1;
  }
  FileSink sink(file);
  const std::string pages = std::to_string(parameters.pages);
  const SketchMembers head = {
      {"title", "Benchmark document, " + pages + " pages"},
      {"generator",
       SketchValue::Json("{\"pages\":" + pages + ",\"marked\":" +
                         QuotedJson(ShareText(parameters)) + ",\"max-other\":" +
                         std::to_string(parameters.max_other) +
                         ",\"seed\":" + parameters.seed + "}")}};
  SketchWriter writer(sink, head, SketchWriter::Layout::kPageLines);
  SplitMix64 random(parameters.seed_bits);
  for (std::uint64_t number = 1; number <= parameters.pages; ++number) {
    writer.Page(Page(random, number, IsMarked(parameters, number),
                     parameters.max_other));
  }
  writer.Finish();
  bool closed = parameters.out ? std::fclose(file) == 0 : std::fflush(file) == 0;
  if (sink.failed || !closed) {
    std::fprintf(stderr, "standin_generate: cannot write %s\n",
                 parameters.out ? parameters.out : "the document");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace limesifter::standin

int main(int argc, char** argv) {
  limesifter::standin::Parameters parameters;
  if (!limesifter::standin::ReadArguments(argc, argv, &parameters)) {
    std::fprintf(stderr,
                 "usage: standin_generate --pages N [--marked NUM/DEN] "
                 "[--max-other 0..3] [--seed S] [--out FILE]\n");
    return 2;
  }
  return limesifter::standin::Generate(parameters);
}
