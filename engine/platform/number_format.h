#pragma once
#include <string>
#include <string_view>

// Number texts in the player's locale, on ICU. The formatters are built once per
// locale change and reused; components call these every frame. Main thread only.
namespace av::format {

// Chooses the locale. A non-empty name ("en_US", "de_DE", "pt-BR", "pt_BR.UTF-8")
// overrides; otherwise the process environment decides (see resolve_locale). A
// name whose language ICU has no data for, and "C" or "POSIX", give "pt_BR", the
// game's own language. Until the first call the environment decides.
void set_locale(std::string_view name = {});

// The chosen locale in ICU's spelling, e.g. "pt_BR".
std::string locale_name();

// The locale named by the environment, as the C library would pick the one for
// money: the first non-empty of LC_ALL, LC_MONETARY, LC_NUMERIC and LANG, with
// its codeset (".UTF-8") and modifier ("@euro") removed. When that names no
// locale (all unset or empty, "C", "POSIX", "C.UTF-8") the result is "pt_BR".
// ICU's own default cannot serve: it skips LC_MONETARY and LC_NUMERIC.
std::string resolve_locale(const char* lc_all, const char* lc_monetary, const char* lc_numeric, const char* lang);

// Currency with no decimals, halves away from zero, in the locale's pattern:
// pt_BR 1000000 -> "R$\u00A01.000.000", -1000000 -> "-R$\u00A01.000.000"; en_US
// "$1,000,000". The amount is rounded exactly (a float balance converted to
// double keeps its value), and an amount that rounds to zero shows as zero
// without a sign.
std::string currency0(double amount);

// The shortest text that reads back as the same 32-bit float, with the locale's
// decimal separator and digits and no grouping: pt_BR 1.5f -> "1,5", 35000 ->
// "35000", 12345.678f -> "12345,678". NaN and infinities use the locale's symbols.
std::string general(float value);

// One decimal, halves away from zero on the float's exact value: pt_BR 1 -> "1,0",
// 0.25f -> "0,3". A value that rounds to zero shows without a sign.
std::string fixed1(float value);

// A decimal integer without grouping: "-3", "30".
std::string integer(long long value);

}
