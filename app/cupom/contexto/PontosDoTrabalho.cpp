/*
 * Defines the hook, null until set, that PassarPor tests before calling.
 */
#include "app/cupom/contexto/PontosDoTrabalho.h"

namespace quiravel {

TGanchoDoTrabalho GanchoDoTrabalho = nullptr;

}  // namespace quiravel
