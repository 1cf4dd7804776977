// Stateless helpers: collections, value casts, text case, durations and the small maths.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "ExtDict.h"
#include "ExtList.h"
#include "ExtObject.h"
#include "ExtStringModification.h"
#include "ExtTimeSpan.h"
#include "MathFloat.h"
#include "MathInt.h"
#include "MathVector2.h"
#include "MathVector3.h"
#include "SerializedDict.h"

namespace {

using namespace Stellkit;
using namespace std::chrono_literals;

// Feeds fixed inputs to stateless helpers and compares the exact results, mostly through small
// tables of cases. The inputs sit at the edges where the rules show: missing indices, values too
// large for the target type, unknown enum values, zero-width ranges and halves that must be
// rounded. No fixture or engine is involved and nothing is shared between the tests, so they can
// run in any order.
TEST(ExtCollections, MergeAndListAccess) {
  std::map<std::string, int> first{{"a", 1}, {"b", 2}};
  const std::map<std::string, int> second{{"b", 20}, {"c", 30}};
  // Both merges change their first argument, so a copy lets each start from the same entries. For
  // the shared key b, one keeps 2 and the other takes 20.
  auto kept = first;
  ExtDict::MergeNew(kept, second);
  EXPECT_EQ(kept, (std::map<std::string, int>{{"a", 1}, {"b", 2}, {"c", 30}}));
  ExtDict::MergeOverride(first, second);
  EXPECT_EQ(first, (std::map<std::string, int>{{"a", 1}, {"b", 20}, {"c", 30}}));

  SerializedDict<std::string, int> dict;
  dict["b"] = 2;
  ExtDict::MergeNew(dict, second);
  EXPECT_EQ(dict.GetValue("b"), 2);
  EXPECT_EQ(dict.GetValue("c"), 30);

  const std::vector<int> list{4, 5};
  EXPECT_EQ(ExtList::Get(list, 1), 5);
  // With two elements, index 2 is just past the end. It gives the fallback, as a negative index
  // does.
  EXPECT_EQ(ExtList::Get(list, 2, -1), -1);
  EXPECT_EQ(ExtList::Get(list, -1, -1), -1);
  // The element type is spelled out because a null list offers nothing to deduce it from.
  EXPECT_EQ(ExtList::Get<int>(nullptr, 0, 9), 9);

  std::vector<std::string> grown;
  // Comparing addresses shows that the caller's own list is returned. Setting index 2 of an empty
  // list grows it to three, with empty strings before the new one.
  EXPECT_EQ(&ExtList::Set(grown, std::string("obj"), 2), &grown);
  EXPECT_EQ(grown, (std::vector<std::string>{"", "", "obj"}));
  ExtList::Set(grown, std::string("x"), 0);
  EXPECT_EQ(grown, (std::vector<std::string>{"x", "", "obj"}));
}

TEST(ExtObjectTest, NumericTypesAndCasts) {
  struct Case {
    std::any value;
    bool numeric;
  };
  // bool and char are arithmetic types in C++ but do not count as numeric here, while a time point
  // does. Digits held as text do not count either.
  const Case cases[] = {
      {std::any(3), true},
      {std::any(static_cast<signed char>(1)), true},
      {std::any(uint64_t{7}), true},
      {std::any(2.5f), true},
      {std::any(static_cast<long double>(1.25)), true},  // decimal
      {std::any(std::chrono::system_clock::now()), true},
      {std::any(std::string("12")), false},
      {std::any(true), false},
      {std::any('c'), false},
      {std::any(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtObject::IsNumeric(c.value), c.numeric) << c.value.type().name();

  // The fraction is dropped toward zero, so 3.9 gives 3 and -3.9 gives -3, not -4.
  EXPECT_EQ(ExtObject::Cast<int>(std::any(3.9)), 3);
  EXPECT_EQ(ExtObject::Cast<int>(std::any(-3.9f)), -3);
  EXPECT_EQ(ExtObject::Cast<double>(std::any(7)), 7.0);
  // 300 - 256 = 44.
  EXPECT_EQ(ExtObject::Cast<unsigned char>(std::any(300)), 44);  // wraps
  // A floating value beyond the range stops at the limit; a plain static_cast would be undefined
  // behaviour here.
  EXPECT_EQ(ExtObject::Cast<int>(std::any(1e20)), std::numeric_limits<int>::max());
  EXPECT_EQ(ExtObject::Cast<std::string>(std::any(std::string("s"))), "s");
  // Text is not parsed, and an int is not turned into a bool: both throw.
  EXPECT_THROW(ExtObject::Cast<int>(std::any(std::string("12"))), std::bad_any_cast);
  EXPECT_THROW(ExtObject::Cast<bool>(std::any(1)), std::bad_any_cast);
  // A character is its code unit, on every platform; a signed byte keeps its sign.
  EXPECT_EQ(ExtObject::Cast<int>(std::any(static_cast<char>('\xE9'))), 0xE9);
  EXPECT_EQ(ExtObject::Cast<int>(std::any(u'\xE9')), 0xE9);
  // The same bits as 0xE9, which is 233 unsigned; 233 - 256 = -23.
  EXPECT_EQ(ExtObject::Cast<int>(std::any(static_cast<signed char>(-23))), -23);
}

TEST(ExtStringModificationTest, Cases) {
  struct Case {
    const char* in;
    StringModification m;
    const char* out;
  };
  // ToTitle lowers the rest of a word, leaves a word in capitals such as NASA alone, and starts a
  // new word after a hyphen. An unknown enum value returns the text unchanged.
  const Case cases[] = {
      {"hello world", StringModification::ToUpperFirst, "Hello World"},
      {"hello world", StringModification::ToTitle, "Hello World"},
      {"hELLO NASA-team", StringModification::ToTitle, "Hello NASA-Team"},
      {"Mixed Case", StringModification::ToUpper, "MIXED CASE"},
      {"Mixed Case", StringModification::ToLower, "mixed case"},
      {"Mixed Case", StringModification::DontModify, "Mixed Case"},
      {"Mixed Case", static_cast<StringModification>(42), "Mixed Case"},
      {"", StringModification::ToUpper, ""},
      {"", StringModification::ToTitle, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtStringModification::Modify(c.in, c.m), c.out) << c.in;
}

TEST(ExtTimeSpanTest, ToMaxPicksTheLargestUnit) {
  using Days = std::chrono::duration<double, std::ratio<86400>>;
  struct Case {
    std::chrono::duration<double> span;
    const char* format;
    const char* out;
  };
  // A unit is picked only when the span is more than one of it. 365 days is exactly one year, so
  // it falls to months: 365 / 30 = 12.17. Likewise one day reads as 24 hours, and one second
  // leaves no unit at all.
  const Case cases[] = {
      {Days(400), "0", "1 Years"},
      {Days(365), "0.00", "12.17 Months"},
      {Days(14), "", "2 Weeks"},
      {Days(3), "", "3 Days"},
      {Days(1), "0", "24 Hours"},
      {90s, "0.0", "1.5 Minutes"},
      {60s, "", "60 Seconds"},
      {1s, "", "-"},
      {0s, "", "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtTimeSpan::ToMax(c.span, c.format), c.out) << c.out;
}

TEST(MathTest, FloatAndIntRules) {
  // The output range comes first, then the input range and the value: 25 is halfway from 20 to 30,
  // so the result is halfway from 0 to 10.
  EXPECT_EQ(MathFloat::Remap(0, 10, 20, 30, 25), 5.0f);
  EXPECT_EQ(MathFloat::Remap(0, 10, 20, 30, 99), 10.0f);  // clamped
  // Both ends of the input range are 2, and the result is 0 instead of a division by zero.
  EXPECT_EQ(MathFloat::Remap(2, 2, 5), 0.0f);
  EXPECT_EQ(MathFloat::Remap(0, 1, 2, 0, 10, 20, 10), 1.0f);
  // Three outputs are matched to three inputs: 15 lies halfway between 10 and 20, so the result
  // lies halfway between 1 and 2.
  EXPECT_EQ(MathFloat::Remap(0, 1, 2, 0, 10, 20, 15), 1.5f);
  EXPECT_EQ(MathFloat::Remap(0, 1, 2, 0, 10, 20, 5), 0.5f);

  struct LerpCase {
    float a, b, t;
    int out;
  };
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A t of 1.5 runs
  // past the end to 15.
  for (const LerpCase& c : {LerpCase{0, 5, 0.5f, 2}, {0, 7, 0.5f, 4}, {0, -5, 0.5f, -2}, {0, 10, 1.5f, 15}, {0, 1, 0.6f, 1}})
    EXPECT_EQ(MathInt::LerpUnclamped(c.a, c.b, c.t), c.out) << c.b << " " << c.t;

  struct RepeatCase {
    int v, len, out;
  };
  // Negative values wrap into 0 to len - 1: -7 + 9 = 2. As a float, 16777217 becomes 16777216,
  // which is even, hence 0 and not 1.
  for (const RepeatCase& c : {RepeatCase{7, 3, 1}, {-1, 3, 2}, {3, 3, 0}, {0, 3, 0}, {-7, 3, 2}, {16777217, 2, 0}})
    EXPECT_EQ(MathInt::Repeat(c.v, c.len), c.out) << c.v;  // the last one: float precision, as specified
}

TEST(MathTest, VectorRules) {
  const glm::vec2 p = MathVector2::GetCirclePoint(90);
  // The angle is in degrees, and the cosine of 90 is not exactly zero in floating point, hence the
  // tolerance.
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  EXPECT_EQ(MathVector2::GetCirclePoint(0), glm::vec2(1, 0));

  EXPECT_EQ(MathVector3::Clamp({-1, 5, 2}, {0, 0, 0}, {3, 3, 3}), glm::vec3(0, 3, 2));
  // Each axis has its own factor: 2 * 0.5 = 1, 4 * 2 = 8 and 8 * -1 = -8.
  EXPECT_EQ(MathVector3::LerpUnclamped({0, 0, 0}, {2, 4, 8}, {0.5f, 2, -1}), glm::vec3(1, 8, -8));
  // Axes are handled separately. The y range has no width and gives 0; z would be 8 / 4 = 2 and is
  // clamped to 1.
  EXPECT_EQ(MathVector3::InverseLerp({0, 1, 0}, {10, 1, 4}, {5, 7, 8}), glm::vec3(0.5f, 0, 1));
  // One factor along the whole segment: the dot product 3 * 2 = 6 over the squared length 4 gives
  // 1.5. It is not clamped, and the sideways y of 5 has no effect.
  EXPECT_EQ(MathVector3::InverseLerpFloat({0, 0, 0}, {2, 0, 0}, {3, 5, 0}), 1.5f);
}

}  // namespace
