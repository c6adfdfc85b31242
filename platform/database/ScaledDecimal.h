#pragma once
// Exact decimals as a 64-bit integer and a count of decimal places: the form NUMERIC and
// DECIMAL values take on the wire (value 12345 with 2 places is 123.45).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zori::db {

// "-123.45" for (-12345, 2); never uses the locale.
std::string FormatScaled(std::int64_t value, int places);
// Parses an optional sign, digits and an optional "." with digits (surrounding blanks
// allowed) into `places` decimal places, rounding extra digits half away from zero.
// Nothing for text that is not such a number or does not fit.
std::optional<std::int64_t> ParseScaled(std::string_view text, int places);
// The same value with another number of places, rounding half away from zero when places
// are dropped. Throws EFDException when the value does not fit in 64 bits.
std::int64_t Rescale(std::int64_t value, int fromPlaces, int toPlaces);

}  // namespace zori::db
