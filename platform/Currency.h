#pragma once
// Currency: money and quantities as a fixed-point decimal with four places, stored as a
// 64-bit count of ten-thousandths. Arithmetic is exact; rounding to fewer places is
// half away from zero on the decimal value, never on a binary approximation.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zori {

class Currency {
    // clang-format off
public:
    static constexpr std::int64_t kScale = 10'000;

    constexpr Currency() = default;
    constexpr Currency(int units) : scaled_(static_cast<std::int64_t>(units) * kScale) {}
    static constexpr Currency FromScaled(std::int64_t scaled) {
        Currency c;
        c.scaled_ = scaled;
        return c;
    }
    // Nearest value with four places (half away from zero).
    static Currency FromDouble(double value);
    // Parses "-123.4567", "10", "0.5" with "." as separator (never the locale); more than four
    // decimals round half away from zero. Returns nothing for text that is not a number.
    static std::optional<Currency> Parse(std::string_view text);

    constexpr std::int64_t Scaled() const { return scaled_; }
    double ToDouble() const { return static_cast<double>(scaled_) / kScale; }
    constexpr bool IsZero() const { return scaled_ == 0; }

    // The value rounded half away from zero to `decimals` places (0 to 4).
    Currency Round(int decimals) const;
    // Decimal text with exactly `decimals` places and "." as separator, rounding half away
    // from zero: Currency::Parse("2.345")->ToString(2) == "2.35".
    std::string ToString(int decimals = 2) const;

    constexpr Currency operator-() const { return FromScaled(-scaled_); }
    constexpr Currency& operator+=(Currency other) { scaled_ += other.scaled_; return *this; }
    constexpr Currency& operator-=(Currency other) { scaled_ -= other.scaled_; return *this; }
    friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
    friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
    // Product rounded half away from zero to four places.
    friend Currency operator*(Currency a, Currency b);
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    // clang-format on
    std::int64_t scaled_ = 0;
};

}  // namespace zori
