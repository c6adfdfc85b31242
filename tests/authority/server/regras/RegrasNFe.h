#pragma once
// The rules the authority checks on the content of one NF-e or NFC-e once its signature and
// key hold: the emitter, the state and the municipality, the contingency, what an NFC-e may
// not be, the items and their taxes, the totals against the items and the payments, the
// groups after them, and the NFC-e's QR code against the store's CSC. Each rule is one row
// of a table with the manual's id and the code it answers; the first one broken decides.
#include "tests/authority/server/estado/Estado.h"
#include "tests/authority/server/estado/Relogio.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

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
    // What the authority holds: the CSCs the taxpayers asked for and revoked.
    const TEstado* estado = nullptr;
};

// The rule a document breaks: the manual's id, the code and the text to answer; cStat 0 when
// it breaks none.
struct TRegraQuebrada {
    std::string_view id;
    int cStat = 0;
    std::string xMotivo;
};

// The first rule the document breaks, of its identification (the table's group B, with the
// emitter and its registry), of its dates against the reception (703, 704, 315, 228, 558,
// 569), or of the rest of its content (the groups from the emitter's to the QR code). The
// authority checks them in that order, the voided numbers and the duplicates between the
// identification and the dates.
TRegraQuebrada RegraDaIdentificacaoQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao);
TRegraQuebrada RegraDeDataQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao);
TRegraQuebrada RegraDoConteudoQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao);
// A document that breaks no rule is authorised out of time (150) rather than in time (100):
// an NFC-e issued in contingency that comes more than 24 hours after its issue, where the
// state takes it late.
bool AutorizadaForaDePrazo(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao);

// The ids of the optional rules of a document's content, which the optional-rules switch
// names.
std::vector<std::string_view> RegrasOpcionaisDoDocumento();

// The text every homologation NFC-e carries as the description of its first item.
inline constexpr std::string_view kTextoHomologacao =
    "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
// And as its recipient's name, when it names one.
inline constexpr std::string_view kDestinatarioHomologacao =
    "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

}  // namespace zori::autoridade
