#pragma once
// ArquivoTXT: the bytes of the collection's text-layout file, of all its documents. A
// document's own export saves its text form alone (NotaFiscal::GravarTXT).
#include <cstddef>
#include <string>
#include <vector>

namespace zori {

// The header record "NOTA FISCAL|" + quantidadeDeNotas, then each non-empty text form
// (NotaFiscal::GerarTXT) as it is, every line ended by CR LF. No XML declaration and no empty
// line: every line of the file is a record, the header first.
std::string ArquivoTXT(std::size_t quantidadeDeNotas, const std::vector<std::string>& textos);

}  // namespace zori
