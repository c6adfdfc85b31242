#pragma once
// Billing (cobr: invoice and instalments), payment (pag: the means of payment and the
// change given back) and the intermediary of the sale (infIntermed).
#include "model/ConversaoGeral.h"
#include "model/ConversaoTransportePagamento.h"
#include "model/NFeGrupo.h"

namespace zori {

struct TFat : TGrupoNFe<TFat> {
    std::string nFat;
    Currency vOrig;
    Currency vDesc;
    Currency vLiq;
};

// An instalment.
struct TDupCollectionItem : TGrupoNFe<TDupCollectionItem> {
    std::string nDup;
    TDateTime dVenc;
    Currency vDup;
};
using TDupCollection = TZORiObjectList<TDupCollectionItem>;

struct TCobr : TGrupoNFe<TCobr> {
    TFat Fat;
    TDupCollection Dup;
};

struct TpagCollectionItem : TGrupoNFe<TpagCollectionItem> {
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipNenhum;
    TpcnFormaPagamento tPag = TpcnFormaPagamento::fpDinheiro;
    std::string xPag;
    Currency vPag;
    TtpIntegra tpIntegra = TtpIntegra::tiNaoInformado;
    std::string CNPJ;
    // No card brand given: the value 255, outside the declared members, written as "".
    TpcnBandeiraCartao tBand = EnumeradoNaoInformado<TpcnBandeiraCartao>;
    std::string cAut;
    TDateTime dPag;
    std::string CNPJPag;
    std::string UFPag;
    std::string CNPJReceb;
    std::string idTermPag;
};

// The payments and the change given back; copying copies both.
class TpagCollection : public TZORiObjectList<TpagCollectionItem> {
public:
    Currency vTroco;
    void Assign(const TpagCollection& Source) { *this = Source; }
};

struct TinfIntermed : TGrupoNFe<TinfIntermed> {
    std::string CNPJ;
    std::string idCadIntTran;
};

}  // namespace zori
