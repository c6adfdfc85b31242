/*
 * Clamps decimal counts into their ranges and builds number masks.
 */
#include "component/CasasDecimais.h"

#include <algorithm>

namespace zori {

void TCasasDecimais::SetqCom(int Value) { FqCom = std::clamp(Value, 0, 4); }
void TCasasDecimais::SetvUnCom(int Value) { FvUnCom = std::clamp(Value, 0, 10); }
void TCasasDecimais::SetAliquota(int Value) { FAliquota = std::clamp(Value, 0, 4); }

std::string TCasasDecimais::MascaraDeCasas(int Casas) {
    // A negative count also gives "0", which keeps the cast from wrapping.
    return Casas <= 0 ? "0" : ",0." + std::string(static_cast<std::size_t>(Casas), '0');
}

}  // namespace zori
