#pragma once
// The start-up and per-cycle check of the folders the monitor saves into (the kept sends and
// the saved documents, ConfiguraNFCE.h): without them no coupon can be sent, so a user who
// cannot write them (one outside the program folder's group) must be told, not shown a
// healthy window. The monthly log is not among them: a log that cannot be written stops
// nothing.
#include <filesystem>

namespace quiravel {

// Creates the folders that are missing (as ConfiguraNFCE does; never the program folder
// itself) and checks that this process may write into each. Throws EImpedimento naming the first that cannot be created or written:
// "O monitor não pode gravar na pasta <folder> (<reason>)", banner "O monitor não pode gravar
// na pasta <folder>".
void VerificarPastasDeGravacao(const std::filesystem::path& Programa);

}  // namespace quiravel
