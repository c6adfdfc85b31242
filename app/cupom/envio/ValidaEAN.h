#pragma once
// The barcode check of an item's GTIN before a coupon is sent: a code the authority would
// refuse becomes "SEM GTIN".
#include <string_view>

namespace quiravel {

// True for a GTIN-8, -12, -13 or -14 made only of digits whose check digit is right. Eight,
// twelve or thirteen zeros are refused (twelve zeros remain once the check digit is taken
// off); fourteen zeros pass.
bool ValidaEAN(std::string_view Numero);

}  // namespace quiravel
