/*
 * Table tests of core::toInt: each accepted text must give its value, and each rejected text must
 * throw a ConversionError whose message quotes it exactly.
 */
#include "core/conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace {

struct Accepted {
  const char* text;
  std::int32_t value;
};

// Shows each parameter by its text in gtest output, because the struct has no printer of its own.
void PrintTo(const Accepted& a, std::ostream* os) {
  *os << ::testing::PrintToString(a.text);
}

class ConversionAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(ConversionAccepts, GivesTheValue) {
  EXPECT_EQ(core::toInt(GetParam().text), GetParam().value);
}

// Leading blanks and tabs, a sign and leading zeros are allowed, and both int32 limits read
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConversionAccepts,
    ::testing::Values(Accepted{"0", 0}, Accepted{"9", 9}, Accepted{"09", 9}, Accepted{"00", 0},
                      Accepted{"14", 14}, Accepted{"+5", 5}, Accepted{"-5", -5}, Accepted{"  7", 7},
                      Accepted{"\t\t 8", 8}, Accepted{" -03", -3}, Accepted{"0000000012", 12},
                      Accepted{"2147483647", INT32_MAX}, Accepted{"-2147483648", INT32_MIN}));

class ConversionRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(ConversionRejects, WithTheTextInItsMessage) {
  try {
    core::toInt(GetParam());
    FAIL() << "accepted \"" << GetParam() << "\"";
  } catch (const core::ConversionError& e) {
    EXPECT_EQ(e.what(), "\"" + GetParam() + "\" is an invalid integer");
  }
}

// Trailing blanks, a newline before the digits, a blank after the sign, non-ASCII digits and
// values one past either limit are all rejected.
INSTANTIATE_TEST_SUITE_P(Texts, ConversionRejects,
                         ::testing::Values("", " ", "+", "-", "9:", "9.", "5:", "1 ", "1\t", "0x1",
                                           "$1A", "1e2", "- 1", "+-1", "\n1", "٣", "2147483648",
                                           "-2147483649", "99999999999999999999"));

}  // namespace
