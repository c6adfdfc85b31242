#pragma once
// Bytes as upper-case hexadecimal text, two digits per byte (serial numbers, thumbprints,
// digests shown to people and stored in the database).
#include <string>
#include <string_view>

namespace zori {

std::string BytesToHex(std::string_view bytes);

}  // namespace zori
