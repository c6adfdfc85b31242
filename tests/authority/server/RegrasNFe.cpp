#include "tests/authority/server/RegrasNFe.h"

#include "tests/authority/server/RegrasDoDocumento.h"

#include <cmath>
#include <cstdlib>

namespace zori::autoridade {
namespace {

int PrimeiraQuebrada(std::span<const TRegra> regras, const TDocumentoParaRegras& d, const TConfiguracao& c) {
    for (const TRegra& regra : regras)
        if (regra.quebrada(d, c)) return regra.cStat;
    return 0;
}

}  // namespace

TCentavos Centavos(const std::string& texto) {
    return texto.empty() ? 0 : std::llround(std::strtod(texto.c_str(), nullptr) * 100);
}

TCentavos SomaDosItens(const TDocumentoParaRegras& d, std::string_view grupo, std::string_view campo, bool soNoTotal) {
    TCentavos soma = 0;
    for (const xmlNode* det : Itens(d)) {
        const xmlNode* prod = Produto(det);
        const xmlNode* imposto = Impostos(det);
        if (soNoTotal && TextoDoFilho(prod, "indTot") == "0") continue;
        if (grupo == "prod" || grupo == "imposto") {
            soma += Centavos(TextoDoFilho(grupo == "prod" ? prod : imposto, campo));
            continue;
        }
        if (grupo != "ICMS" && Filho(imposto, "ICMS") == nullptr) continue;
        for (const xmlNode* tributo : Filhos(Filho(imposto, grupo))) soma += Centavos(TextoDoFilho(tributo, campo));
    }
    return soma;
}

// The families in the order the authority checks them: the document's state and emitter and
// its identification, then its groups in the order of the layout (emitter, recipient, items,
// totals, transport, billing, payment, the NFC-e's supplement).
int RegraQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    for (const std::span<const TRegra> familia : {RegrasDaIdentificacao(), RegrasDosParticipantes(), RegrasDosItens(),
                                                  RegrasDosTotais(), RegrasDoTransporteEPagamento(), RegrasDoQrCode()})
        if (const int cStat = PrimeiraQuebrada(familia, documento, configuracao); cStat != 0) return cStat;
    return 0;
}

int RegraDeDataQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    return PrimeiraQuebrada(RegrasDasDatas(), documento, configuracao);
}

}  // namespace zori::autoridade
