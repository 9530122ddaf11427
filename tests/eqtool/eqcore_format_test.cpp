/*
 * Tests eqcore's number text. FormatNumber writes the shortest general form to 15 significant
 * digits, switching to E notation below 0.0001 or from 1E15. ParseNumber and TryParseNumber accept
 * plain decimal numbers and refuse blanks, inf, nan, overflow and stray characters. ParseNumber
 * throws ConversionError with a fixed message. One test switches LC_NUMERIC to a decimal-comma
 * locale to show that neither function follows it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "commalocale.h"
#include "eqtool/eqcore/eqformat.h"
#include "eqtool/eqcore/eqmodel.h"

using namespace eqcore;

TEST(FormatNumber, ShortestGeneralFormat) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},           {15, "15"},           {0.06, "0.06"},         {1009 * 0.001, "1.009"},
      {19942 * 0.001, "19.942"}, {0.1 + 0.2, "0.3"}, {-20, "-20"},      {2.5, "2.5"},
      {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
      {123456789012345, "123456789012345"}, {1e15, "1E15"}, {1.5e20, "1.5E20"},
      {0.000001, "1E-6"}, {-1.25e-7, "-1.25E-7"},
      // Scientific below 0.0001, judged after rounding to 15 digits.
      {0.0001, "0.0001"}, {-0.0001, "-0.0001"}, {0.00001, "1E-5"}, {0.00005, "5E-5"},
      {0.000442615029219009, "0.000442615029219009"}, {0.0000442615029219009, "4.42615029219009E-5"},
      {0.0000999999999999999, "9.99999999999999E-5"}, {0.00009999999999999999, "0.0001"},
      {100, "100"},       {0.5, "0.5"},         {floor(2.8284 * 100 + 0.5) * 0.01, "2.83"},
  };
  // 0.00009999999999999999 rounds to 0.0001 at 15 digits and so stays in plain form, whereas
  // 9.99999999999999E-5 does not round up.
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumber, IgnoresTheUserLocale) {
  // A decimal-comma locale must not bring in a comma.
  ASSERT_TRUE(kesta::testsupport::UseCommaLocale(LC_NUMERIC));
  ASSERT_EQ(kesta::testsupport::CurrentDecimalPoint(), ",");
  EXPECT_EQ(FormatNumber(2.5), "2.5");
  EXPECT_EQ(ParseNumber("2.5"), 2.5);
  // Restores the C locale for the tests that follow.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(ParseNumber, AcceptsNumbersAndRefusesTheRest) {
  const struct {
    const char* text;
    double value;
  } good[] = {{"1", 1}, {" 2.5 ", 2.5}, {"-3", -3}, {"+4", 4}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"-0.02", -0.02}};
  for (const auto& c : good) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
  // "1e999" overflows a double and is refused along with the non-numbers.
  for (const char* bad : {"", " ", "-", ".", "1,5", "abc", "1-2", "1..2", "inf", "nan", "1e", "1e999", "--1"}) {
    double v = 0;
    EXPECT_FALSE(TryParseNumber(bad, v)) << bad;
    EXPECT_THROW(ParseNumber(bad), ConversionError) << bad;
  }
  try {
    ParseNumber("1-2");
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'1-2' is not a valid floating point value");
  }
}
