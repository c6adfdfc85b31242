#include "app/cupom/envio/PreparoCupom.h"

#include "app/cupom/decisoes/TextosCupom.h"

namespace quiravel {
namespace {

// The maker of this system, as the technical-responsible group names it.
constexpr std::string_view kRespTecCNPJ = "27184956000147";
constexpr std::string_view kRespTecContato = "Suporte Quiravel";
constexpr std::string_view kRespTecEmail = "suporte@quiravel.com.br";
constexpr std::string_view kRespTecFone = "1133334444";

}  // namespace

void PreencherRespTec(zori::TNFe& NFe) {
    NFe.infRespTec.CNPJ = kRespTecCNPJ;
    NFe.infRespTec.xContato = kRespTecContato;
    NFe.infRespTec.email = kRespTecEmail;
    NFe.infRespTec.fone = kRespTecFone;
}

void PrepararDocumento(zori::TNFe& NFe, const TDadosLoja& Loja, zori::TDateTime Agora, const TBuscaProduto& Buscar) {
    NFe.Ide.tpEmis = zori::TpcnTipoEmissao::teOffLine;
    if (Loja.InformarRespTec) PreencherRespTec(NFe);
    NFe.signature.Clear();
    if (EnvioComDataAtual(Loja.Estado)) {
        NFe.Ide.dEmi = Agora;
        NFe.Ide.dSaiEnt = Agora;
        NFe.Ide.tpEmis = zori::TpcnTipoEmissao::teNormal;
        // A normal emission names no entry into contingency: the authority refuses it (556).
        NFe.Ide.dhCont = zori::TDateTime();
        NFe.Ide.xJust.clear();
    } else {
        // An offline emission names when and why it entered contingency, or the authority
        // refuses it (557): a coupon the till stored as a normal emission enters it at its
        // own emission.
        if (NFe.Ide.dhCont.IsEmpty()) NFe.Ide.dhCont = NFe.Ide.dEmi;
        if (NFe.Ide.xJust.empty()) NFe.Ide.xJust = kJustificativaContingencia;
    }
    zori::Currency baseICMS;
    zori::Currency valorICMS;
    for (zori::TDetCollectionItem& item : NFe.Det) {
        item.Prod.vUnTrib = item.Prod.vUnCom;
        item.Prod.qTrib = item.Prod.qCom;
        baseICMS += item.Imposto.ICMS.vBC;
        valorICMS += item.Imposto.ICMS.vICMS;
        RepararItem(item.Prod, Buscar);
    }
    NFe.Total.ICMSTot.vBC = baseICMS;
    NFe.Total.ICMSTot.vICMS = valorICMS;
}

}  // namespace quiravel
