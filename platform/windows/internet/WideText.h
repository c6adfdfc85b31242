#pragma once
// UTF-16 text for the wide-character calls of the internet stand-ins (their strings and
// header blocks are UTF-16, two bytes per character, as the callers measure them).
#include "platform/Charset.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zori::winnet {

using zori::Utf16ToUtf8;
using zori::Utf8ToUtf16;
// The text of a wide argument: Tamanho characters, or up to the terminating zero when
// Tamanho is 0xFFFFFFFF ((DWORD)-1); a null pointer gives the empty text.
inline constexpr std::uint32_t kAteOZero = 0xFFFFFFFFu;
std::u16string_view TextoLargo(const char16_t* Texto, std::uint32_t Tamanho = kAteOZero);

}  // namespace zori::winnet
