/*
 * Checks how JSON text is turned into a document and how values are then read from it: which texts
 * are refused and with what message, what order and names members keep, and how numbers, booleans
 * and strings convert. Most tests are tables of cases: each text goes through parse_document
 * inside failure_of, which turns the outcome into a string to compare with the expected one.
 * DocumentError stands for a text or structure that is refused, ConversionError for a well-formed
 * value that cannot be read as the wanted number. The tests share no state, so their order does
 * not matter.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "failure/failure.h"

namespace ventrelle {
namespace {

// Error is named by the caller and Action is deduced. An exception of any other type is not caught
// here: it leaves the helper and fails the test, so a refusal of the wrong kind cannot pass for
// the expected one.
template <typename Error, typename Action>
std::string failure_of(Action action) {
  try {
    action();
  } catch (const Error& e) {
    return e.message();
  }
  // The tables compare against this exact text to mean "accepted", so changing it means changing
  // them too.
  return "no failure";
}

// The names are deliberately not in alphabetical order: a container that sorts its keys would put
// "a" at index 0 instead of 3.
TEST(Document, MembersKeepDocumentOrderAndAreFoundByIndex) {
  const Json doc =
      parse_document(R"({"lsid":7,"data_structure_type":3,"b":1,"a":2})");
  ASSERT_EQ(member_count(doc), 4u);
  EXPECT_EQ(member_name(doc, 0), "lsid");
  EXPECT_EQ(member_name(doc, 2), "b");
  EXPECT_EQ(member_name(doc, 3), "a");
  EXPECT_EQ(read_int(member_value(doc, 3)), 2);
  // Names match by exact case. An absent name gives a null pointer from find_member but an
  // exception from member, which quotes the name asked for.
  EXPECT_EQ(find_member(doc, "A"), nullptr);
  EXPECT_EQ(failure_of<DocumentError>([&] { member(doc, "LSID"); }),
            R"(Unknown object member: "LSID")");
}

struct NameCase {
  const char* json;
  const char* repeated;  // the name reported, or nullptr when accepted
};

TEST(Document, RepeatedMemberNamesAreJudgedPerObject) {
  const NameCase cases[] = {
      {R"({"data":{"conditions":[{"a":1,"b":{"a":1},"a":2}]}})", "a"},
      // A closed nested object's names must not hide its parent's.
      {R"({"a":1,"b":{},"a":2})", "a"},
      {R"({"data":{"ts":1},"error":null,"data":{"ts":2}})", "data"},
      // Nor may they stay behind to be taken for its parent's.
      {R"({"data":{"conditions":[{"lsid":1,"ts":5}],"ts":1593335885}})",
       nullptr},
      {R"([{"a":1},{"a":2},{"x":{"a":3}}])", nullptr},
      {R"({"A":1,"a":2})", nullptr},
      // Escapes are read before names are compared.
      {R"({"a":1,"\u0061":2})", "a"},
      {R"({"\u001b[2J":1,"\u001b[2J":2})", "\\x1B[2J"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string outcome =
        failure_of<DocumentError>([&] { parse_document(c.json); });
    // The conditional builds the std::string only when a name is expected; building one from the
    // null pointer of an accepted case would be undefined behaviour.
    EXPECT_EQ(outcome, c.repeated ? "Duplicate object member: \"" +
                                        std::string(c.repeated) + "\""
                                  : "no failure");
  }
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// "mNNNNNN":0 for n members, numbered from `first`.
std::string distinct_members(std::size_t n, std::size_t first = 0) {
  // Numbers are not padded, so the first name is "m0". Every member ends with a comma, the last
  // one too, so the caller must append one more member before closing the object.
  std::string text;
  for (std::size_t i = first; i < first + n; ++i) {
    text += "\"m" + std::to_string(i) + "\":0,";
  }
  return text;
}

// The text is a std::string because some cases hold NUL bytes, which would end a C string early.
struct TextCase {
  std::string text;
  std::string message;  // empty when any message will do
};

TEST(Document, InvalidTextIsADocumentError) {
  // Far longer than the 64 characters that messages keep of a text before the ellipsis (the bytes
  // E2 80 A6). An opening quote counts among the 64, which is why the unfinished string below
  // shows only 63 of its 100 x's.
  const std::string long_name(3000, 'n');
  // Cases with a NUL give their length explicitly, as in 7 + 1 + 7 = 15 for the first; without it
  // the string would stop at the NUL and the case would test a valid document. Columns count from
  // 1: a quote and 100 x's put the control character at column 102.
  const TextCase cases[] = {
      {"", ""},
      {"{", ""},
      {"<html>", ""},
      {"{\"a\":1,}", ""},
      {"[1 2]", ""},
      {"nul", ""},
      {"{} x", ""},
      // The whole text is the document, NUL bytes included.
      {std::string("{\"a\":1}\0garbage", 15),
       "parse error at line 1, column 8: syntax error while parsing value - "
       "unexpected '<U+0000>'; expected end of input"},
      {std::string("{}\r\n\0", 5),
       "parse error at line 2, column 1: syntax error while parsing value - "
       "unexpected '<U+0000>'; expected end of input"},
      {std::string("{\"a\":\0}", 7), ""},
      {std::string("[\"a\0\"]", 6), ""},
      {repeated("[", 65) + repeated("]", 65),
       "Document nested deeper than 64 levels"},
      {repeated("{\"\":", 65) + "1" + repeated("}", 65),
       "Document nested deeper than 64 levels"},
      // Texts taken from the document are shortened and escaped.
      {"\"" + std::string(100, 'x') + "\x01\"",
       "parse error at line 1, column 102: syntax error while parsing value - "
       "invalid string: control character U+0001 (SOH) must be escaped to "
       "\\u0001; last read: '\"" +
           std::string(63, 'x') + "\xE2\x80\xA6'"},
      {"\"\x7F\x1B\"",
       "parse error at line 1, column 3: syntax error while parsing value - "
       "invalid string: control character U+001B (ESC) must be escaped to "
       "\\u001B; last read: '\"\\x7F<U+001B>'"},
      {"1" + std::string(400, '0'),
       "number overflow parsing '1" + std::string(63, '0') + "\xE2\x80\xA6'"},
      {"{\"" + long_name + "\":1,\"" + long_name + "\":2}",
       "Duplicate object member: \"" + long_name.substr(0, 64) +
           "\xE2\x80\xA6\""},
  };
  for (const TextCase& c : cases) {
    // Cut to 80 bytes, since some cases run to thousands of characters.
    SCOPED_TRACE(c.text.substr(0, 80));
    const std::string outcome =
        failure_of<DocumentError>([&] { parse_document(c.text); });
    if (c.message.empty()) {
      EXPECT_NE(outcome, "no failure");
    } else {
      EXPECT_EQ(outcome, c.message);
    }
  }
}

// Sixty-four levels are accepted where 65 are refused above. Objects and arrays share one count:
// 63 objects around one array make 64.
TEST(Document, WhitespaceAroundTheDocumentAndDeepNestingToTheLimit) {
  EXPECT_EQ(member_count(parse_document(" \r\n\t{\"a\":1} \r\n\t")), 1u);
  EXPECT_NO_THROW(parse_document(repeated("[", 64) + repeated("]", 64)));
  EXPECT_NO_THROW(
      parse_document(repeated("{\"\":", 63) + "[]" + repeated("}", 63)));
}

// The shape labels a failure in place of the text, which can be a megabyte long.
struct LargeCase {
  const char* shape;
  std::string text;
  std::string message;  // "no failure" when accepted
};

// Bodies of about 1 MB in the shapes that once cost time in proportion to
// the square of their size (a minute and more); linear, each takes a few
// milliseconds.
TEST(Document, LargeBodiesCostInProportionToTheirSize) {
  // The containing array counts as a value itself: 499998 zeros plus the last one and the array
  // make exactly 500000, and one more zero passes the limit. The nested texts are never closed, so
  // getting the depth message shows that the limit acts before the missing end is noticed.
  const LargeCase cases[] = {
      {"empty objects",
       "{\"x\":[" + repeated("{},", 350000) + "{}],\"data\":{}}", "no failure"},
      {"distinct members", "{" + distinct_members(90000) + "\"data\":{}}",
       "no failure"},
      {"distinct members, the first repeated last",
       "{" + distinct_members(90000) + "\"m0\":1}",
       R"(Duplicate object member: "m0")"},
      {"nested objects", repeated("{\"\":", 250000),
       "Document nested deeper than 64 levels"},
      {"nested arrays", repeated("[", 1000000),
       "Document nested deeper than 64 levels"},
      {"as many values as are kept", "[" + repeated("0,", 499998) + "0]",
       "no failure"},
      {"one value more", "[" + repeated("0,", 499999) + "0]",
       "Document holding more than 500000 values"},
  };
  for (const LargeCase& c : cases) {
    SCOPED_TRACE(c.shape);
    // A steady clock, so that an adjustment of the system time during the parse cannot distort the
    // measure.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure_of<DocumentError>([&] { parse_document(c.text); }),
              c.message);
    // Loose enough for a slow machine, yet far below what a quadratic cost would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(5));
  }
}

// The kind follows the spelling, not the value: 5.00 and 1e2 are floats although whole. The third
// number exceeds the signed 64-bit range and must still count as an integer.
TEST(Document, NumberKindsAsWritten) {
  const Json doc = parse_document(
      R"([2147483647, -2147483648, 18446744073709551615, 5.00, 1e2, 3])");
  const auto& v = elements(doc);
  EXPECT_TRUE(v[0].is_number_integer());
  EXPECT_TRUE(v[1].is_number_integer());
  EXPECT_TRUE(v[2].is_number_integer());
  EXPECT_TRUE(v[3].is_number_float());
  EXPECT_TRUE(v[4].is_number_float());
  EXPECT_TRUE(v[5].is_number_integer());
}

TEST(Document, IntegerReads) {
  struct Case {
    const char* json;
    std::int32_t value;
  };
  // Halves round to the even neighbour: 2.5 gives 2 but 3.5 gives 4, while 2.51 is past the half
  // and gives 3. An integer wider than 32 bits keeps its low 32 bits, so 4294967297, which is 2^32
  // + 1, reads as 1. The lowest value is written as a subtraction because 2147483648 does not fit
  // a 32-bit int before the minus applies.
  const Case cases[] = {
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"0.5", 0},
      {"1.5", 2},
      {"2.51", 3},
      {"true", 1},
      {"false", 0},
      {"\"42\"", 42},
      {"\"-7\"", -7},
      {"1e2", 100},
      {"4294967297", 1},
      {"-2147483648", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_int(parse_document(c.json)), c.value);
  }
  // Beyond the signed 32-bit range, so a read passing through 32 bits would change it.
  EXPECT_EQ(read_int64(parse_document("4102444800")), 4102444800);
  EXPECT_EQ(read_int64(parse_document("4102444800.4")), 4102444800);
  // The largest value must not pass through a double, which would round it up to 2^63, out of
  // range.
  EXPECT_EQ(read_int64(parse_document("9223372036854775807")),
            std::numeric_limits<std::int64_t>::max());
}

TEST(Document, FloatReads) {
  EXPECT_DOUBLE_EQ(read_float(parse_document("66.9")), 66.9);
  EXPECT_DOUBLE_EQ(read_float(parse_document("12")), 12.0);
  EXPECT_DOUBLE_EQ(read_float(parse_document("true")), 1.0);
  EXPECT_DOUBLE_EQ(read_float(parse_document("\"29.5\"")), 29.5);
  // Accepted here although the integer reads refuse it: a double covers the range, at the price of
  // rounding to 2^64.
  EXPECT_DOUBLE_EQ(read_float(parse_document("18446744073709551615")),
                   18446744073709551615.0);
}

TEST(Document, ValuesThatCannotBeRead) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Range depends on the kind of number: 1e10 is a float and is refused, whereas the integer
  // 4294967297 is reduced to 32 bits in the test above. Integers are refused from 2^63, the first
  // value past the signed 64-bit range. An empty string is an error, not zero.
  const Case cases[] = {
      {"null", "Cannot convert data from Null value"},
      {"[1]", "Cannot convert data from Array value"},
      {"{}", "Cannot convert data from Object value"},
      {"\"12a\"", "\"12a\" is an invalid integer"},
      {"\"\"", "\"\" is an invalid integer"},
      {"1e10", "Value out of integer range"},
      // Integral numbers past the signed 64-bit range never wrap.
      {"9223372036854775808", "Value out of integer range"},
      {"18446744073709551615", "Value out of integer range"},
      {R"("\u001b]0;x\u0007")", R"("\x1B]0;x\x07" is an invalid integer)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Parsed outside failure_of, so that the outcome compared comes from the read alone.
    const Json value = parse_document(c.json);
    EXPECT_EQ(failure_of<ConversionError>([&] { read_int(value); }), c.message);
  }
  EXPECT_EQ(
      failure_of<ConversionError>([] { read_float(parse_document("null")); }),
      "Cannot convert data from Null value");
  EXPECT_EQ(failure_of<ConversionError>(
                [] { read_float(parse_document("\"abc\"")); }),
            "\"abc\" is an invalid floating point value");
  EXPECT_EQ(failure_of<ConversionError>(
                [] { read_int64(parse_document("18446744073709551615")); }),
            "Value out of integer range");
}

// Asking an array for a member finds nothing, as with an absent name, rather than being an error
// for find_member. An empty object is still no array, so elements refuses it instead of giving an
// empty list.
TEST(Document, MemberOfSomethingElseThanAnObjectFails) {
  const Json doc = parse_document("[1]");
  EXPECT_EQ(find_member(doc, "data"), nullptr);
  EXPECT_THROW(member(doc, "data"), DocumentError);
  EXPECT_THROW(elements(parse_document("{}")), DocumentError);
}

}  // namespace
}  // namespace ventrelle
