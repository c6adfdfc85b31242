/*
 * Defines the work's global hook, null until something sets it.
 */
#include "app/cupom/PontosDoTrabalho.h"

namespace quiravel {

TGanchoDoTrabalho GanchoDoTrabalho = nullptr;

}  // namespace quiravel
