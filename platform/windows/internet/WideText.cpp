/*
 * Views a caller's wide text in place, without copying, so the text must outlive the view.
 */
#include "platform/windows/internet/WideText.h"

namespace zori::winnet {

std::u16string_view TextoLargo(const char16_t* Texto, std::uint32_t Tamanho) {
    if (Texto == nullptr) return {};
    if (Tamanho == kAteOZero) return std::u16string_view(Texto);
    return std::u16string_view(Texto, Tamanho);
}

}  // namespace zori::winnet
