#pragma once
// Two small text helpers of the XML writers and requests.
#include <cstddef>
#include <string>
#include <string_view>

namespace zori::auxiliar {

// Exactly `tamanho` characters: zeros in front of the decimal text, keeping the LAST
// `tamanho` characters (7 in 3 gives "007"; 12345 in 3 gives "345"; any number in 0 gives
// ""). Unlike zori::IntToStrZero, a longer number loses its leading digits.
std::string IntToStrZero(long long numero, int tamanho);

// 1-based position of the first `subStr` in `s` at or after `offset` (counted from 1); 0
// when there is none or `subStr` is empty.
std::size_t RetornarPosEx(std::string_view subStr, std::string_view s, std::size_t offset = 1);

}  // namespace zori::auxiliar
