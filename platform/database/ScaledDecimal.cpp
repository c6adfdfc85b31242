/*
 * Converts between decimal text and scaled 64-bit integers, and between scales, using integer
 * arithmetic throughout so that no binary fraction creeps in. Rounding works on magnitudes or
 * moves away from zero by sign, so positive and negative values round alike. ParseScaled reports
 * unusable text with an empty result, while Rescale throws and uses FormatScaled to show the value
 * in its message.
 */
#include "platform/database/ScaledDecimal.h"

#include <limits>

#include "platform/StrUtils.h"
#include "platform/database/EFDException.h"

namespace zori::db {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The exponent must not exceed 18, as 10^18 is the largest power of ten that fits in 64 signed
// bits.
std::int64_t PowerOfTen(int exponent) {
    std::int64_t result = 1;
    for (int i = 0; i < exponent; ++i) result *= 10;
    return result;
}

}  // namespace

std::string FormatScaled(std::int64_t value, int places) {
    const bool negative = value < 0;
    // Work on the unsigned magnitude so the most negative value does not overflow.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (places > 0) {
        // Pads so that at least one digit stands before the point: 5 with 2 places becomes "005",
        // then "0.05".
        if (digits.size() <= static_cast<std::size_t>(places)) {
            digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(places), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

std::optional<std::int64_t> ParseScaled(std::string_view text, int places) {
    const std::string trimmed = Trim(text);
    std::string_view rest = trimmed;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const auto dot = rest.find('.');
    const std::string_view whole = rest.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    // One side of the point may be missing, so "5." and ".5" are accepted, but a lone sign or
    // point is not.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if ((!whole.empty() && !IsAllDigits(whole)) || (!fraction.empty() && !IsAllDigits(fraction))) {
        return std::nullopt;
    }
    // Accumulate whole digits and the kept fraction digits as one integer.
    std::uint64_t magnitude = 0;
    auto push = [&magnitude](char digit) {
        const auto d = static_cast<std::uint64_t>(digit - '0');
        // Tests the limit before multiplying, so the accumulation never passes kMax. The sign is
        // applied at the end, which makes the accepted range run from -kMax to kMax.
        if (magnitude > (static_cast<std::uint64_t>(kMax) - d) / 10) return false;
        magnitude = magnitude * 10 + d;
        return true;
    };
    for (char c : whole) {
        if (!push(c)) return std::nullopt;
    }
    for (int i = 0; i < places; ++i) {
        // Missing fraction digits count as zeros: "1.5" with 3 places gives 1500.
        const char c = static_cast<std::size_t>(i) < fraction.size() ? fraction[static_cast<std::size_t>(i)] : '0';
        if (!push(c)) return std::nullopt;
    }
    // The first dropped digit alone settles the rounding: "1.005" with 2 places gives 100, then
    // 101. The increment needs its own limit check because it bypasses push.
    if (fraction.size() > static_cast<std::size_t>(places) && fraction[static_cast<std::size_t>(places)] >= '5') {
        if (magnitude == static_cast<std::uint64_t>(kMax)) return std::nullopt;
        ++magnitude;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

std::int64_t Rescale(std::int64_t value, int fromPlaces, int toPlaces) {
    if (toPlaces == fromPlaces) return value;
    if (toPlaces > fromPlaces) {
        const std::int64_t factor = PowerOfTen(toPlaces - fromPlaces);
        // Dividing the limit by the factor checks the range without performing a multiplication
        // that could overflow.
        if (value > kMax / factor || value < -(kMax / factor)) {
            throw EFDException("Valor numérico fora da faixa: " + FormatScaled(value, fromPlaces));
        }
        return value * factor;
    }
    const std::int64_t divisor = PowerOfTen(fromPlaces - toPlaces);
    std::int64_t quotient = value / divisor;
    const std::int64_t remainder = value % divisor;
    // Half away from zero: compare twice the remainder's magnitude with the divisor.
    const std::int64_t absRemainder = remainder < 0 ? -remainder : remainder;
    // Same as twice the remainder reaching the divisor, but without a doubling that could
    // overflow. Going from 2 places to 1, 12345 leaves quotient 1234 and remainder 5, and 5 >= 10
    // - 5 gives 1235; -12345 gives -1235.
    if (absRemainder >= divisor - absRemainder) quotient += value < 0 ? -1 : 1;
    return quotient;
}

}  // namespace zori::db
