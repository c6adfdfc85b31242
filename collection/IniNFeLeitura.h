#pragma once
// Reads a document's INI form (collection/IniNFeEscrita.h) back into its model. Beside
// what the writer writes it accepts the section and key names of older producers and of
// forms written by hand ([ide], [emit], [det001] with Codigo and Quantidade, ...), the
// current name winning when both are present. Absent sections and keys leave the model's
// defaults, or the reader's own defaults for the key.
#include <string>
#include <string_view>

#include "model/NFe.h"

namespace zori {

// What the reader takes from the configuration when the form does not say.
struct TPadroesIniNFe {
    std::string Versao;  // the layout version's text ("4.00")
    std::string tpEmis;  // the emission type's code ("1")
    std::string tpAmb;   // the environment's code ("2")
};

// Fills `nfe`, which carries the document's defaults, from the INI form. `AIniString` is the
// form itself when it holds "[", "]" and "=", else the name of a file holding it.
// Raises EZORiNFeException "String INI informada não é válida." for a text that is neither
// (empty, longer than 254 characters, or holding "<" and ">"), EZORiNFeException
// "Arquivo: <name> não encontrado." for a missing file, and EConversaoLeitor naming the
// section and key for a date that does not exist or for an addition number, an ISSQN
// municipality or a day of cane supply that is not an integer; the model is then partly
// filled.
void LerNFeIni(TNFe& nfe, std::string_view AIniString, const TPadroesIniNFe& padroes);

}  // namespace zori
