// JSON as the stand-in library takes it: what RapidJSON's reader accepts,
// narrowed as standin_json_read.h says (bracket depth, lone surrogate
// escapes, numbers beyond a double, trailing text), and a few things done
// with the text of values that have been read so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "standin/standin_format.h"  // kMaxJsonDepth

namespace limesifter::standin {

// Whether `text` is one JSON value, `depth` brackets being open around it;
// when not, `why` (when given) says why and where.
bool IsJson(std::string_view text, int depth = 0, std::string* why = nullptr);

// The value of a number token without fraction or exponent that fits 64
// bits; nullopt for any other text.
std::optional<std::int64_t> JsonInteger(std::string_view number);
// The same, when it is also within [low, high].
std::optional<std::int64_t> IntegerWithin(std::string_view number,
                                          std::int64_t low, std::int64_t high);

// The characters of a JSON string token, escapes decoded; nullopt when the
// text is not one string.
std::optional<std::string> JsonString(std::string_view json);
// A UTF-8 string as a JSON string token, as RapidJSON's Writer writes it:
// '"', '\' and control characters escaped (\n, \u001F), everything else as
// it is.
std::string QuotedJson(std::string_view utf8);

// `text`'s one JSON value without blanks between its tokens, as RapidJSON's
// Writer writes it: numbers as they were, strings decoded and quoted again
// (QuotedJson). nullopt when `text` is not one JSON value as IsJson takes
// it; `why` (when given) then says why and where.
std::optional<std::string> CompactJson(std::string_view text,
                                       std::string* why = nullptr);

// Receives the members of an object in their order: the name decoded, the
// value's text as it stands in the object.
class MemberVisitor {
 public:
  virtual ~MemberVisitor() = default;
  virtual void Member(std::string_view name, std::string_view value) = 0;
};
// Visits the members of `object`, the text of a JSON object that has been
// read already. Asks for no memory unless a name or a scalar in it is
// longer than a few KiB.
void VisitMembers(std::string_view object, MemberVisitor& visitor);

}  // namespace limesifter::standin
