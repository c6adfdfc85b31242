#pragma once
// The rules the authority checks on the content of one NF-e or NFC-e once its signature and
// key hold: the emitter, the state and the municipality, the contingency, what an NFC-e may
// not be, the items, the totals against the items and the payments, and the NFC-e's QR code
// against the store's CSC. Each rule is one row of a table with the code it answers; the
// first one broken decides.
#include "tests/authority/server/Relogio.h"
#include "tests/authority/server/ServicoAutoridade.h"

#include <libxml/tree.h>

#include <string>

namespace zori::autoridade {

struct TDocumentoParaRegras {
    // The infNFe element and the NFC-e's infNFeSupl (nullptr when absent).
    const xmlNode* infNFe = nullptr;
    const xmlNode* infNFeSupl = nullptr;
    std::string chave;
    // The DigestValue of the document's signature, as it stands in the text.
    std::string digestValue;
    // When the authority received it.
    TInstante recebimento;
};

// 0 when the document breaks none of the rules; otherwise the code of the first it breaks.
int RegraQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao);
// The same for the rules of its dates against the reception (703, 704, 228, 558, 569), which
// the authority checks once the document is known to be no duplicate.
int RegraDeDataQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao);

// The text every homologation NFC-e carries as the description of its first item.
inline constexpr std::string_view kTextoHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

}  // namespace zori::autoridade
