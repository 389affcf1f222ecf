#include "engine/platform/number_format.h"

#include "engine/core/log.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/ucurr.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

namespace av::format {
namespace {

namespace number = icu::number;

constexpr const char* k_game_locale = "pt_BR";

// Below this every double that holds a whole number converts to int64_t, which
// ICU formats faster than a decimal string.
constexpr double k_int64_limit = 9.2e18;

struct Formatters {
    std::string name;
    number::LocalizedNumberFormatter currency;    // whole amounts, halves away from zero
    number::LocalizedNumberFormatter plain;       // every digit it is given, no grouping
    number::LocalizedNumberFormatter tenths;      // takes tenths, shows one decimal
    number::LocalizedNumberFormatter whole;       // integers, no grouping
};

std::optional<Formatters>& state()
{
    static std::optional<Formatters> s;
    return s;
}

// "pt_BR.UTF-8" -> "pt_BR", "en_US.UTF-8@euro" -> "en_US".
std::string_view strip_codeset(std::string_view name) { return name.substr(0, name.find_first_of(".@")); }

bool names_no_locale(std::string_view name) { return name.empty() || name == "C" || name == "POSIX"; }

bool icu_has_language(const icu::Locale& loc)
{
    const std::string_view language = loc.getLanguage();
    if (language.empty())
        return false;
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i)
        if (language == available[i].getLanguage())
            return true;
    return false;
}

// The locale's currency; for a region ICU does not know ("en_XX"), the currency
// of the language's most likely region.
icu::CurrencyUnit currency_of(const icu::Locale& loc)
{
    char16_t code[4] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucurr_forLocale(loc.getName(), code, 4, &status);
    if (U_FAILURE(status) || length != 3) {
        status = U_ZERO_ERROR;
        icu::Locale likely(loc.getLanguage());
        likely.addLikelySubtags(status);
        length = U_SUCCESS(status) ? ucurr_forLocale(likely.getName(), code, 4, &status) : 0;
    }
    if (U_FAILURE(status) || length != 3) {
        status = U_ZERO_ERROR;
        return icu::CurrencyUnit(u"XXX", status);
    }
    status = U_ZERO_ERROR;
    return icu::CurrencyUnit(code, status);
}

Formatters build(const icu::Locale& loc)
{
    const number::LocalizedNumberFormatter base = number::NumberFormatter::withLocale(loc);
    const number::LocalizedNumberFormatter ungrouped = base.grouping(UNUM_GROUPING_OFF);
    return Formatters {
        loc.getName(),
        base.unit(currency_of(loc)).precision(number::Precision::integer()).roundingMode(UNUM_ROUND_HALFUP),
        ungrouped.precision(number::Precision::unlimited()),
        ungrouped.scale(number::Scale::powerOfTen(-1)).precision(number::Precision::fixedFraction(1)),
        ungrouped.precision(number::Precision::integer()),
    };
}

Formatters& formatters()
{
    if (!state())
        set_locale();
    return *state();
}

// Formatting fails only on exhausted memory; the plain text is better than nothing.
std::string finish(const number::FormattedNumber& formatted, UErrorCode status, std::string_view fallback)
{
    std::string out;
    if (U_SUCCESS(status))
        formatted.toTempString(status).toUTF8String(out);
    if (U_FAILURE(status))
        out.assign(fallback);
    return out;
}

std::string format_int(const number::LocalizedNumberFormatter& f, std::int64_t v)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = f.formatInt(v, status);
    return finish(formatted, status, std::to_string(v));
}

std::string format_double(const number::LocalizedNumberFormatter& f, double v)
{
    if (std::isnan(v))
        v = std::numeric_limits<double>::quiet_NaN(); // ICU would show a sign on a negative NaN
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = f.formatDouble(v, status);
    return finish(formatted, status, std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf"));
}

std::string format_decimal(const number::LocalizedNumberFormatter& f, std::string_view digits)
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = f.formatDecimal(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), status);
    return finish(formatted, status, digits);
}

// A double that holds a whole number (any double at or beyond 2^53 does), formatted
// with every digit of its exact value.
std::string format_whole(const number::LocalizedNumberFormatter& f, double whole)
{
    if (std::fabs(whole) < k_int64_limit)
        return format_int(f, static_cast<std::int64_t>(whole));
    char buf[std::numeric_limits<double>::max_exponent10 + 4];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
    return format_decimal(f, std::string_view(buf, ec == std::errc() ? end - buf : 0));
}

}

std::string resolve_locale(const char* lc_all, const char* lc_monetary, const char* lc_numeric, const char* lang)
{
    for (const char* value : {lc_all, lc_monetary, lc_numeric, lang}) {
        if (!value || !*value)
            continue;
        const std::string_view name = strip_codeset(value);
        return names_no_locale(name) ? k_game_locale : std::string(name);
    }
    return k_game_locale;
}

void set_locale(std::string_view name)
{
    std::string chosen;
    if (name.empty()) {
        chosen = resolve_locale(std::getenv("LC_ALL"), std::getenv("LC_MONETARY"), std::getenv("LC_NUMERIC"),
                                std::getenv("LANG"));
    } else {
        chosen = strip_codeset(name);
        if (names_no_locale(chosen))
            chosen = k_game_locale;
    }

    icu::Locale loc(chosen.c_str());
    if (loc.isBogus() || !icu_has_language(loc)) {
        log::write("format: no number data for locale '" + chosen + "'; using " + k_game_locale);
        loc = icu::Locale(k_game_locale);
    }
    state() = build(loc);
}

std::string locale_name() { return formatters().name; }

std::string currency0(double amount)
{
    const Formatters& f = formatters();
    if (!std::isfinite(amount))
        return format_double(f.currency, amount);
    // std::round is exact and rounds halves away from zero; adding 0.0 turns a
    // negative zero (from -0.4, say) into zero, which ICU would show as "-R$ 0".
    return format_whole(f.currency, std::round(amount) + 0.0);
}

std::string general(float value)
{
    const Formatters& f = formatters();
    if (!std::isfinite(value))
        return format_double(f.plain, value);
    if (value == std::trunc(value) && std::fabs(value) < k_int64_limit && !(value == 0.0f && std::signbit(value)))
        return format_int(f.plain, static_cast<std::int64_t>(value));
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return format_decimal(f.plain, std::string_view(buf, ec == std::errc() ? end - buf : 0));
}

std::string fixed1(float value)
{
    const Formatters& f = formatters();
    if (!std::isfinite(value))
        return format_double(f.tenths, value);
    // A float has 24 significant bits, so its value times ten is exact in a double
    // and rounding it is rounding the float's exact value to tenths.
    const double tenths = std::round(static_cast<double>(value) * 10.0) + 0.0;
    return format_whole(f.tenths, tenths);
}

std::string integer(long long value) { return format_int(formatters().whole, static_cast<std::int64_t>(value)); }

}
