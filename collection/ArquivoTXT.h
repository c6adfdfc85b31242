#pragma once
// ArquivoTXT: the bytes of a text-layout file, as both text exports save them (the
// collection's, of all its documents, and a document's own), so that one document gives the
// same file whichever saved it.
#include <cstddef>
#include <string>
#include <vector>

namespace zori {

// The header record "NOTA FISCAL|" + quantidadeDeNotas, then each non-empty text form
// (NotaFiscal::GerarTXT) as it is, every line ended by CR LF. No XML declaration and no empty
// line: every line of the file is a record, the header first.
std::string ArquivoTXT(std::size_t quantidadeDeNotas, const std::vector<std::string>& textos);

}  // namespace zori
