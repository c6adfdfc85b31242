#pragma once
// The mark of the saved voidings (MarcaDasInutilizacoes.h) as the text of its file, read whole
// or not at all. Its lines:
//   versao 2
//   registro <SEQUENCIAL> <model> <series> <first number> <last number>
//   pasta <modification time> <change time> <file number> <0|1: has folders> <voidings>
//         <digest of their names> <folder>     (on one line)
//   ilegivel <path>
//   fim <digest of every line above>
// the last field of "pasta" and "ilegivel" being the rest of the line. The last line seals the
// text: a mark cut anywhere (a copy stopped short, a damaged disk) or changed in any byte no
// longer matches its seal, and is read as no mark at all, never as the part of it that still
// parses. The earlier form (no "versao" line, no names in its folders; an empty file for a mark
// of nothing) is told apart from damage: it too is read as no mark, so that the first search
// after the upgrade reads every folder.
#include <string>
#include <string_view>

#include "app/cupom/inutilizacao/MarcaDasInutilizacoes.h"

namespace quiravel {

enum class TLeituraDaMarca { Inteira, DeFormaAnterior, Ilegivel };

struct TTextoDaMarcaLido {
    TLeituraDaMarca Leitura = TLeituraDaMarca::Ilegivel;
    // Empty unless Inteira.
    TMarcaDasInutilizacoes Marca;
};

// A folder or entry whose name no line can hold (it has a line break) is left out: the folder
// is read again at the next search, the entry told to the log again.
std::string TextoDaMarca(const TMarcaDasInutilizacoes& Marca);
TTextoDaMarcaLido LerTextoDaMarca(std::string_view Texto);

// The digest the mark keeps of a text (SHA-256, in hexadecimal). Throws zori::EZORiException
// when the cryptographic library fails.
std::string DigestoDaMarca(std::string_view Texto);

}  // namespace quiravel
