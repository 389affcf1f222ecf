/*
 * Checks the text that numbers get in four locales, and how the locale itself is chosen. One table
 * pairs float values with the expected output of currency0, general and fixed1; further tests
 * cover doubles, integers, locale names and environment variables. set_locale() changes a state
 * that the later formatting calls read, so a test that formats numbers sets its locale first.
 * resolve_locale() is tested apart from that state, with plain arguments.
 */
#include "tests/support/scoped_env.h"
#include "engine/platform/number_format.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <limits>
#include <optional>

namespace av::format {
namespace {

// Macros, not constants, because adjacent string literals join at compile time: "R$" NB "0"
// becomes one literal that fits a const char* field.
#define NB "\u00A0"  // no-break space
#define NNB "\u202F" // narrow no-break space (French digit groups)

// The table uses both signs of each. A NaN shows no sign, an infinity does.
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// The order is shared with the currency column of each row, and the table test relies on en_US
// being at index 1.
const char* const k_locales[] = {"pt_BR", "en_US", "de_DE", "fr_FR"};

// currency0 in pt_BR, en_US, de_DE, fr_FR; general and fixed1 with a decimal
// comma (pt_BR, de_DE, fr_FR) and with a decimal point (en_US).
struct Row {
    float value;
    const char* currency[4];
    const char* general_comma;
    const char* general_point;
    const char* fixed_comma;
    const char* fixed_point;
};

// Halves round away from zero, not to even: 2.5 gives 3 in currency, and -0.5 gives -1. For
// 35000.5 currency rounds to 35001, while general and fixed1 keep the half and use no digit
// groups. For 1e20 general fills its short text up with zeros, where fixed1 and currency print the
// float's exact value.
const Row k_rows[] = {
    {0.0f, {"R$" NB "0", "$0", "0" NB "€", "0" NB "€"}, "0", "0", "0,0", "0.0"},
    {0.5f, {"R$" NB "1", "$1", "1" NB "€", "1" NB "€"}, "0,5", "0.5", "0,5", "0.5"},
    {1.5f, {"R$" NB "2", "$2", "2" NB "€", "2" NB "€"}, "1,5", "1.5", "1,5", "1.5"},
    {2.5f, {"R$" NB "3", "$3", "3" NB "€", "3" NB "€"}, "2,5", "2.5", "2,5", "2.5"},
    {-0.5f, {"-R$" NB "1", "-$1", "-1" NB "€", "-1" NB "€"}, "-0,5", "-0.5", "-0,5", "-0.5"},
    {35000.0f, {"R$" NB "35.000", "$35,000", "35.000" NB "€", "35" NNB "000" NB "€"}, "35000", "35000", "35000,0",
     "35000.0"},
    {35000.5f, {"R$" NB "35.001", "$35,001", "35.001" NB "€", "35" NNB "001" NB "€"}, "35000,5", "35000.5", "35000,5",
     "35000.5"},
    {1e6f, {"R$" NB "1.000.000", "$1,000,000", "1.000.000" NB "€", "1" NNB "000" NNB "000" NB "€"}, "1000000",
     "1000000", "1000000,0", "1000000.0"},
    {-1e6f, {"-R$" NB "1.000.000", "-$1,000,000", "-1.000.000" NB "€", "-1" NNB "000" NNB "000" NB "€"}, "-1000000",
     "-1000000", "-1000000,0", "-1000000.0"},
    // 16777217 is not a float: it becomes 16777216.
    {16777217.0f, {"R$" NB "16.777.216", "$16,777,216", "16.777.216" NB "€", "16" NNB "777" NNB "216" NB "€"},
     "16777216", "16777216", "16777216,0", "16777216.0"},
    // 1e20f is 100000002004087734272 exactly; its shortest text is "1e+20".
    {1e20f,
     {"R$" NB "100.000.002.004.087.734.272", "$100,000,002,004,087,734,272", "100.000.002.004.087.734.272" NB "€",
      "100" NNB "000" NNB "002" NNB "004" NNB "087" NNB "734" NNB "272" NB "€"},
     "100000000000000000000", "100000000000000000000", "100000002004087734272,0", "100000002004087734272.0"},
    {k_nan, {"R$" NB "NaN", "$NaN", "NaN" NB "€", "NaN" NB "€"}, "NaN", "NaN", "NaN", "NaN"},
    {-k_nan, {"R$" NB "NaN", "$NaN", "NaN" NB "€", "NaN" NB "€"}, "NaN", "NaN", "NaN", "NaN"},
    {k_inf, {"R$" NB "∞", "$∞", "∞" NB "€", "∞" NB "€"}, "∞", "∞", "∞", "∞"},
    {-k_inf, {"-R$" NB "∞", "-$∞", "-∞" NB "€", "-∞" NB "€"}, "-∞", "-∞", "-∞", "-∞"},
    // Amounts that round to zero show no sign; general keeps the float's own text.
    {-0.4f, {"R$" NB "0", "$0", "0" NB "€", "0" NB "€"}, "-0,4", "-0.4", "-0,4", "-0.4"},
    {-0.0f, {"R$" NB "0", "$0", "0" NB "€", "0" NB "€"}, "-0", "-0", "0,0", "0.0"},
    {-0.04f, {"R$" NB "0", "$0", "0" NB "€", "0" NB "€"}, "-0,04", "-0.04", "0,0", "0.0"},
    // fixed1 rounds the float's exact value, halves away from zero: 0.25f is exact,
    // 0.35f is 0.3499999940...
    {0.25f, {"R$" NB "0", "$0", "0" NB "€", "0" NB "€"}, "0,25", "0.25", "0,3", "0.3"},
    {-0.25f, {"R$" NB "0", "$0", "0" NB "€", "0" NB "€"}, "-0,25", "-0.25", "-0,3", "-0.3"},
    {0.35f, {"R$" NB "0", "$0", "0" NB "€", "0" NB "€"}, "0,35", "0.35", "0,3", "0.3"},
    {-1.5f, {"-R$" NB "2", "-$2", "-2" NB "€", "-2" NB "€"}, "-1,5", "-1.5", "-1,5", "-1.5"},
    {12345.678f, {"R$" NB "12.346", "$12,346", "12.346" NB "€", "12" NNB "346" NB "€"}, "12345,678", "12345.678",
     "12345,7", "12345.7"},
    {1e-7f, {"R$" NB "0", "$0", "0" NB "€", "0" NB "€"}, "0,0000001", "0.0000001", "0,0", "0.0"},
};

TEST(NumberFormat, CurrencyGeneralAndFixedAcrossLocales)
{
    for (int l = 0; l < 4; ++l) {
        set_locale(k_locales[l]);
        // If the name fell back to another locale, every row below would fail for the wrong
        // reason, so the test stops here.
        ASSERT_EQ(locale_name(), k_locales[l]);
        // Index 1 is en_US, the one locale here with a decimal point.
        const bool comma = l != 1;
        for (const Row& row : k_rows) {
            SCOPED_TRACE(std::string(k_locales[l]) + ", value " + std::to_string(row.value));
            // Widening a float to double is exact, so currency rounds the very value in the row.
            EXPECT_EQ(currency0(static_cast<double>(row.value)), row.currency[l]);
            EXPECT_EQ(general(row.value), comma ? row.general_comma : row.general_point);
            EXPECT_EQ(fixed1(row.value), comma ? row.fixed_comma : row.fixed_point);
        }
    }
}

TEST(NumberFormat, CurrencyRoundsTheDoubleItIsGiven)
{
    set_locale("pt_BR");
    EXPECT_EQ(currency0(2.5), "R$" NB "3");
    // This is the double just below 2.5. Narrowed to float on the way it would become 2.5 and
    // print as 3.
    EXPECT_EQ(currency0(2.4999999999999996), "R$" NB "2");
    EXPECT_EQ(currency0(-35000.5), "-R$" NB "35.001");
    // Whole doubles beyond 2^53 print every digit of their value.
    EXPECT_EQ(currency0(0x1p70), "R$" NB "1.180.591.620.717.411.303.424");
    // The size is in bytes: 301 digits, 100 group dots, the minus sign, two for R$ and two for the
    // no-break space in UTF-8 make 406.
    EXPECT_EQ(currency0(-1e300).size(), 406u);
    // The first 34 bytes are 5 for sign, symbol and space, then 29 for the leading digit and seven
    // groups. The digits 052.504 show that the double's real value is printed, not a one followed
    // by zeros.
    EXPECT_EQ(currency0(-1e300).substr(0, 34), "-R$" NB "1.000.000.000.000.000.052.504");
}

TEST(NumberFormat, IntegersHaveNoGrouping)
{
    struct Case {
        long long value;
        const char* text;
    };
    for (const char* locale : {"pt_BR", "en_US"}) {
        set_locale(locale);
        // LLONG_MIN has no positive counterpart in its type, so code that negates a value to print
        // its digits would overflow on it.
        for (const Case& c : {Case {0, "0"}, Case {-3, "-3"}, Case {30, "30"}, Case {1000000, "1000000"},
                              Case {LLONG_MIN, "-9223372036854775808"}})
            EXPECT_EQ(integer(c.value), c.text) << locale;
    }
}

TEST(NumberFormat, SetLocaleNormalisesNamesAndFallsBackToPortuguese)
{
    struct Case {
        const char* name;
        const char* chosen;
        bool logs;
    };
    // A hyphen becomes an underscore, and an encoding after the dot or a modifier after the @ is
    // cut off. C and POSIX lead to pt_BR silently, while a name that cannot be used leads there
    // with one log entry.
    for (const Case& c : {Case {"de_DE", "de_DE", false}, Case {"pt-BR", "pt_BR", false},
                          Case {"en_US.UTF-8", "en_US", false}, Case {"fr_FR@euro", "fr_FR", false},
                          Case {"C", "pt_BR", false}, Case {"POSIX", "pt_BR", false}, Case {"C.UTF-8", "pt_BR", false},
                          Case {"xx_YY", "pt_BR", true}, Case {"!!", "pt_BR", true}}) {
        // Cleared for each case, so the count below belongs to this one set_locale() call.
        log::clear_captured();
        set_locale(c.name);
        EXPECT_EQ(locale_name(), c.chosen) << c.name;
        EXPECT_EQ(log::captured().size(), c.logs ? 1u : 0u) << c.name;
    }
    // A region ICU does not know keeps the language and takes the currency of
    // the language's usual region.
    set_locale("en_XX");
    EXPECT_EQ(locale_name(), "en_XX");
    EXPECT_EQ(currency0(1e6), "$1,000,000");
}

using av::test::ScopedEnv;

// The four values come in as arguments, so the cases need no change to the process environment.
// The first that is neither unset nor empty decides, in the order LC_ALL, LC_MONETARY, LC_NUMERIC,
// LANG.
TEST(NumberFormat, ResolveLocaleFromEnvironment)
{
    struct Case {
        const char* lc_all;
        const char* lc_monetary;
        const char* lc_numeric;
        const char* lang;
        const char* expected;
    };
    // For example, an empty LC_ALL is passed over and LC_MONETARY gives de_DE, although LC_NUMERIC
    // and LANG name other locales. A value with nothing before its dot ends at pt_BR.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "pt_BR"},
        {"", "", "", "", "pt_BR"},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", "pt_BR"},
        {nullptr, nullptr, nullptr, "en_US.UTF-8@euro", "en_US"},
        {nullptr, nullptr, nullptr, "de_DE@euro", "de_DE"},
        {nullptr, nullptr, nullptr, "en_US.ISO-8859-1", "en_US"},
        {nullptr, nullptr, nullptr, "C", "pt_BR"},
        {nullptr, nullptr, nullptr, "POSIX", "pt_BR"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "pt_BR"},
        {nullptr, nullptr, nullptr, "C.utf8", "pt_BR"},
        {"fr_FR.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", "fr_FR"},
        {"", "de_DE.UTF-8", "en_GB.UTF-8", "en_US.UTF-8", "de_DE"},
        {nullptr, nullptr, "en_GB.UTF-8", "de_DE.UTF-8", "en_GB"},
        {nullptr, "", "", "de_DE.UTF-8", "de_DE"},
        // "C" in a variable that decides names the C locale: the game's own applies,
        // not a later variable.
        {"C", nullptr, nullptr, "de_DE.UTF-8", "pt_BR"},
        {"C.UTF-8", "de_DE.UTF-8", nullptr, nullptr, "pt_BR"},
        {nullptr, "POSIX", nullptr, "de_DE.UTF-8", "pt_BR"},
        {nullptr, nullptr, nullptr, ".UTF-8", "pt_BR"},
    };
    // A std::string must not be built from a null pointer. The quotes also tell an empty value
    // from an unset one in the failure message.
    auto show = [](const char* v) { return v ? "\"" + std::string(v) + "\"" : std::string("unset"); };
    for (const Case& c : cases)
        EXPECT_EQ(resolve_locale(c.lc_all, c.lc_monetary, c.lc_numeric, c.lang), c.expected)
            << "LC_ALL=" << show(c.lc_all) << " LC_MONETARY=" << show(c.lc_monetary)
            << " LC_NUMERIC=" << show(c.lc_numeric) << " LANG=" << show(c.lang);
}

TEST(NumberFormat, EmptyNameReadsTheEnvironment)
{
    // All four variables are fixed here, or the settings of the machine that runs the test would
    // decide the result.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv monetary("LC_MONETARY", "de_DE.UTF-8");
    ScopedEnv numeric("LC_NUMERIC", nullptr);
    ScopedEnv lang("LANG", "en_US.UTF-8");
    // LC_ALL is unset, so LC_MONETARY decides before LANG and the result is German, not English.
    set_locale();
    EXPECT_EQ(locale_name(), "de_DE");
    EXPECT_EQ(currency0(35000.0), "35.000" NB "€");
    set_locale("en_US"); // a name overrides the environment
    EXPECT_EQ(currency0(35000.0), "$35,000");
}

}
}
