#pragma once
// The INI form of a document: its model written as "[Section]" and "key=value" lines, for
// programs that exchange documents as configuration-style text instead of XML. The keys
// of each section are listed in collection/IniNFeSecoes.h, the value forms in
// collection/IniNFeValores.h; collection/IniNFeLeitura.h reads the form back.
//
// Lists become numbered sections: a prefix and one counter per level, each filled with
// zeros to its width ("Produto001", "LADI001002003"): three digits as a rule, two for the
// authorised downloaders and for an item's fuel origins, one for an item's presumed
// credits. Entries are numbered without gaps, so the reader, which stops at the first
// missing number, finds every one.
#include <string>
#include <string_view>

#include "model/NFe.h"

namespace zori {

// The INI form of `nfe`: sections in a fixed order, each line ended by CR LF, no blank
// line. Raises EZORiNFeException `prefixoModelo` + " Inconsistente para gerar INI. Chave
// Inválida." when infNFe.ID is not a valid access key, and EZORiNFeException naming the
// list when a list has more entries than its counter can number (999, 99 or 9); nothing is
// written then.
std::string GerarNFeIni(const TNFe& nfe, std::string_view prefixoModelo);

}  // namespace zori
