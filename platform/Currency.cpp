/*
 * Converts money between doubles, decimal text and the scaled 64-bit count, and does the
 * arithmetic that needs rounding. A double is first printed as text and then takes the same path
 * as parsed text. Rounding and printing share one integer division helper, while multiplication
 * applies the same half-away rule in 128 bits.
 */
#include "platform/Currency.h"

#include <cmath>
#include <cstdlib>

namespace zori {
namespace {

// Indexed by a number of places from 0 to 4, so callers clamp before indexing.
constexpr std::int64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000};

// a / b rounded half away from zero (b > 0).
std::int64_t DivideRounded(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    const std::int64_t r = a % b;
    // The sign comes from a because q may be 0: -7 / 10 gives q = 0, r = -7, and 14 >= 10 makes it
    // -1.
    if (2 * (r < 0 ? -r : r) >= b) return q + (a < 0 ? -1 : 1);
    return q;
}

}  // namespace

Currency Currency::FromDouble(double value) {
    // Go through the shortest decimal text so 0.1 + 0.2 style noise does not decide a rounding.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10f", value);
    // Text that Parse refuses, such as "nan" or a magnitude beyond its bound, becomes zero.
    return Parse(buffer).value_or(Currency());
}

std::optional<Currency> Currency::Parse(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t whole = 0;
    std::int64_t fraction = 0;  // in units of 10^-5, the fifth place decides the rounding
    int fractionDigits = 0;
    bool anyDigit = false;
    bool extraNonZero = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        anyDigit = true;
        // Checked at each digit, so whole cannot overflow here, and whole * kScale stays within 9
        // * 10^18, which fits 64 bits.
        if (whole > 900'000'000'000'000) return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            anyDigit = true;
            if (fractionDigits < 5) {
                fraction = fraction * 10 + (text[i] - '0');
                ++fractionDigits;
            } else if (text[i] != '0') {
                extraNonZero = true;
            }
        }
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (!anyDigit || i != text.size()) return std::nullopt;
    for (; fractionDigits < 5; ++fractionDigits) fraction *= 10;
    // "2.34567" has fraction 34567: 20000 + 3456 = 23456, and the fifth digit 7 lifts it to 23457.
    std::int64_t scaled = whole * kScale + fraction / 10;
    const int fifth = static_cast<int>(fraction % 10);
    if (fifth >= 5) ++scaled;  // half away from zero on the magnitude
    (void)extraNonZero;
    return FromScaled(negative ? -scaled : scaled);
}

Currency Currency::Round(int decimals) const {
    if (decimals >= 4) return *this;
    if (decimals < 0) decimals = 0;
    const std::int64_t unit = kPowersOfTen[4 - decimals];
    return FromScaled(DivideRounded(scaled_, unit) * unit);
}

std::string Currency::ToString(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    const std::int64_t rounded = DivideRounded(scaled_, kPowersOfTen[4 - decimals]);
    const std::int64_t magnitude = rounded < 0 ? -rounded : rounded;
    std::string text = std::to_string(magnitude / kPowersOfTen[decimals]);
    if (decimals > 0) {
        std::string fraction = std::to_string(magnitude % kPowersOfTen[decimals]);
        text += '.';
        text.append(decimals - fraction.size(), '0');
        text += fraction;
    }
    // Testing the rounded value keeps -0.001 at two places from printing as "-0.00".
    return rounded < 0 ? "-" + text : text;
}

Currency operator*(Currency a, Currency b) {
    // The product carries the scale twice and can pass 64 bits: 1,000,000 squared is 10^20 here.
    const __int128 product = static_cast<__int128>(a.Scaled()) * b.Scaled();
    const __int128 scale = Currency::kScale;
    __int128 q = product / scale;
    const __int128 r = product % scale;
    if (2 * (r < 0 ? -r : r) >= scale) q += product < 0 ? -1 : 1;
    return Currency::FromScaled(static_cast<std::int64_t>(q));
}

}  // namespace zori
