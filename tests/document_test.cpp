#include "document/document.h"

#include <gtest/gtest.h>

#include "failure/failure.h"

namespace ventrelle {
namespace {

template <typename Error, typename Action>
std::string failure_of(Action action) {
  try {
    action();
  } catch (const Error& e) {
    return e.message();
  }
  return "no failure";
}

TEST(Document, MembersKeepDocumentOrderAndAreFoundByIndex) {
  const Json doc =
      parse_document(R"({"lsid":7,"data_structure_type":3,"b":1,"a":2})");
  ASSERT_EQ(member_count(doc), 4u);
  EXPECT_EQ(member_name(doc, 0), "lsid");
  EXPECT_EQ(member_name(doc, 2), "b");
  EXPECT_EQ(member_name(doc, 3), "a");
  EXPECT_EQ(read_int(member_value(doc, 3)), 2);
  EXPECT_EQ(find_member(doc, "A"), nullptr);
  EXPECT_EQ(failure_of<DocumentError>([&] { member(doc, "LSID"); }),
            R"(Unknown object member: "LSID")");
}

TEST(Document, RepeatedMemberNameIsRejectedAtAnyDepth) {
  EXPECT_EQ(failure_of<DocumentError>([] {
              parse_document(R"({"data":{"conditions":[{"a":1,"b":{"a":1},)"
                             R"("a":2}]}})");
            }),
            R"(Duplicate object member: "a")");
  // The same name in sibling objects is no repetition.
  EXPECT_NO_THROW(parse_document(R"([{"a":1},{"a":2},{"x":{"a":3}}])"));
}

TEST(Document, InvalidTextIsADocumentError) {
  for (const char* text : {"", "{", "<html>", "{\"a\":1,}", "[1 2]", "nul"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parse_document(text), DocumentError);
  }
}

TEST(Document, NumberKindsAsWritten) {
  const Json doc = parse_document(
      R"([2147483647, -2147483647, 2147483648, -2147483648, 5.00, 1e2, 3])");
  const auto& v = elements(doc);
  EXPECT_TRUE(is_small_integer(v[0]));
  EXPECT_TRUE(is_small_integer(v[1]));
  EXPECT_FALSE(is_small_integer(v[2]));
  EXPECT_FALSE(is_small_integer(v[3]));
  EXPECT_TRUE(v[4].is_number_float());
  EXPECT_TRUE(v[5].is_number_float());
  EXPECT_TRUE(is_small_integer(v[6]));
}

TEST(Document, IntegerReads) {
  struct Case {
    const char* json;
    std::int32_t value;
  };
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
  EXPECT_EQ(read_int64(parse_document("4102444800")), 4102444800);
  EXPECT_EQ(read_int64(parse_document("4102444800.4")), 4102444800);
}

TEST(Document, FloatReads) {
  EXPECT_DOUBLE_EQ(read_float(parse_document("66.9")), 66.9);
  EXPECT_DOUBLE_EQ(read_float(parse_document("12")), 12.0);
  EXPECT_DOUBLE_EQ(read_float(parse_document("true")), 1.0);
  EXPECT_DOUBLE_EQ(read_float(parse_document("\"29.5\"")), 29.5);
}

TEST(Document, ValuesThatCannotBeRead) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {"null", "Cannot convert data from Null value"},
      {"[1]", "Cannot convert data from Array value"},
      {"{}", "Cannot convert data from Object value"},
      {"\"12a\"", "\"12a\" is an invalid integer"},
      {"\"\"", "\"\" is an invalid integer"},
      {"1e10", "Value out of integer range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Json value = parse_document(c.json);
    EXPECT_EQ(failure_of<ConversionError>([&] { read_int(value); }), c.message);
  }
  EXPECT_EQ(
      failure_of<ConversionError>([] { read_float(parse_document("null")); }),
      "Cannot convert data from Null value");
  EXPECT_EQ(failure_of<ConversionError>(
                [] { read_float(parse_document("\"abc\"")); }),
            "\"abc\" is an invalid floating point value");
}

TEST(Document, MemberOfSomethingElseThanAnObjectFails) {
  const Json doc = parse_document("[1]");
  EXPECT_EQ(find_member(doc, "data"), nullptr);
  EXPECT_THROW(member(doc, "data"), DocumentError);
  EXPECT_THROW(elements(parse_document("{}")), DocumentError);
}

}  // namespace
}  // namespace ventrelle
