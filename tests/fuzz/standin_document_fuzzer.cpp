// ParseDocument over any text: what it accepts is JSON, its file text reads
// back as a document whose file text is the same again, and that text holds
// the same JSON as the input did (members in their order). What it refuses,
// it says why.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "docuworks/standin/standin_document.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using limesifter::fuzz::Escaped;
using limesifter::standin::ParseDocument;
using limesifter::standin::SerializeDocument;
using Json = nlohmann::ordered_json;

// Reads JSON without building it, noting whether any object names a member
// twice (then "the same JSON" is a matter of taste) and whether a number
// is beyond a double (which this reader refuses, though JSON allows it).
class JsonSurvey : public nlohmann::json_sax<Json> {
 public:
  bool duplicate_member = false;
  bool number_overflow = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    members_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    if (!members_.back().insert(name).second) duplicate_member = true;
    return true;
  }
  bool end_object() override {
    members_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    number_overflow = error.id == 406;
    return false;
  }

 private:
  std::vector<std::set<std::string>> members_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string reason;
  const auto document = ParseDocument(text, &reason);
  if (!document) {
    FUZZ_CHECK(!reason.empty(), "refused without a reason: " + Escaped(text));
    return 0;
  }

  JsonSurvey survey;
  const bool is_json = Json::sax_parse(text, &survey);
  FUZZ_CHECK(is_json || survey.number_overflow,
             "accepted what is not JSON: " + Escaped(text));

  const std::string written = SerializeDocument(*document);
  FUZZ_CHECK(!written.empty() && written.back() == '\n',
             "file text without a final newline: " + Escaped(written));
  std::string again_reason;
  const auto again = ParseDocument(written, &again_reason);
  FUZZ_CHECK(again.has_value(), "its own file text is refused (" +
                                    again_reason + "): " + Escaped(written));
  FUZZ_CHECK(
      SerializeDocument(*again) == written,
      "file text changes when read and written again: " + Escaped(written) +
          " became " + Escaped(SerializeDocument(*again)));

  if (is_json && !survey.duplicate_member) {
    const Json read_back = Json::parse(written, nullptr, false);
    FUZZ_CHECK(!read_back.is_discarded(),
               "file text is not JSON: " + Escaped(written));
    FUZZ_CHECK(read_back == Json::parse(text),
               "the file text holds other JSON than " + Escaped(text) + ": " +
                   Escaped(written));
  }
  return 0;
}
