/*
 * Defines the work's hook, shared program-wide and null at start.
 */
#include "app/PontosDoTrabalho.h"

namespace quiravel {

TGanchoDoTrabalho GanchoDoTrabalho = nullptr;

}  // namespace quiravel
