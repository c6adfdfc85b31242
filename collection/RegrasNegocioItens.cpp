// The business-rule check of the items, of the totals against the sums of the items, and
// of the payments.
#include <algorithm>

#include "collection/RegrasNegocioVerificacao.h"
#include "component/validador/CamposLayout.h"
#include "platform/StrUtils.h"

namespace zori::regras {
namespace {

using V = const TVerificacao&;
using I = const TDetCollectionItem&;
using enum TpcnCSTIcms;
using enum TpcnCSOSNIcms;

// The CFOPs of an NFC-e, searched as plain text.
constexpr std::string_view cCFOPsDaNFCe = "XXXX,5101,5102,5103,5104,5115,5405,5656,5667,5933,5949";
// The CFOPs of medicine operations that need no batch tracing.
constexpr std::string_view cCFOPsSemRastreio[] = {"5922", "6922", "5118", "6118", "5119", "6119", "5120", "6120"};

// The braced list in a rule has no type of its own; the CST or CSOSN given first picks the
// overload. An empty list would match nothing.
bool Em(TpcnCSTIcms cst, std::initializer_list<TpcnCSTIcms> lista) {
    return std::find(lista.begin(), lista.end(), cst) != lista.end();
}
bool Em(TpcnCSOSNIcms csosn, std::initializer_list<TpcnCSOSNIcms> lista) {
    return std::find(lista.begin(), lista.end(), csosn) != lista.end();
}

// Looks only at the first character as stored, so "3102" is an import while "5102" and an empty
// CFOP are not. Rule 743 and the sums' NFImportacao both depend on it.
bool Importacao(I item) { return item.Prod.CFOP.starts_with('3'); }
// Gates the arithmetic rules 629, 630 and 528 and the medicine rule 873: a document of another
// purpose passes them whatever its values are.
bool FinalidadeNormal(V v) { return v.nfe.Ide.finNFe == TpcnFinalidadeNFe::fnNormal; }
bool GLP(I item) { return item.Prod.comb.cProdANP == kCodigoGLP; }
// A bar code given, and not the "no GTIN" text.
bool ComGTIN(std::string_view codigo) { return !EmBranco(codigo) && Trim(codigo) != kSemGTIN; }
// The exact opposite of ComGTIN, so rules 885 and 886 can't both fail on one item. The text "SEM
// GTIN" counts as no code here, yet it satisfies rule 889, which rejects only a blank field.
bool SemGTIN(std::string_view codigo) { return EmBranco(codigo) || Trim(codigo) == kSemGTIN; }

// Either sign is enough: an NCM of "00" or a service list code. The answer exempts the item from
// the full NCM of rule 777 and decides in TSomas::Somar which PIS, COFINS and product sums it
// enters, so a change here moves totals as well.
bool Servico(I item) { return Trim(item.Prod.NCM) == "00" || !EmBranco(item.Imposto.ISSQN.cListServ); }

// Rules of every item, up to the fuel unit; those of an NFC-e or of layout 4.00 say so.
const TRegraItem cRegrasDoItem[] = {
    {"777-Rejeição: Obrigatória a informação do NCM completo [nItem: ",
     [](V, I item) { return !Servico(item) && Trim(item.Prod.NCM).size() < 8; }},
    // clang-format off
    {"383-Rejeição: NFC-e Item com CSOSN indevido [nItem: ",
     [](V v, I item) { return v.NFCe() && Em(item.Imposto.ICMS.CSOSN, {csosn101, csosn201, csosn202, csosn203}); }},
    {"766-Rejeição: NFC-e Item com CST indevido [nItem: ",
     [](V v, I item) { return v.NFCe() && Em(item.Imposto.ICMS.CST, {cst10, cst30, cst50, cst51, cst70}); }},
    {"725-Rejeição: NFC-e com CFOP inválido [nItem: ",
     // clang-format on
     [](V v, I item) {
         // The empty test is needed because searching for an empty string succeeds at position 0,
         // which would let an item without CFOP pass. "5102" is found in the list and passes;
         // "6102" is not and fails.
         const std::string cfop = OnlyNumber(item.Prod.CFOP);
         return v.NFCe() && (cfop.empty() || cCFOPsDaNFCe.find(cfop) == std::string_view::npos);
     }},
    {"774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ",
     [](V v, I item) { return v.NFCe() && item.Prod.IndTot == TpcnIndicadorTotal::itNaoSomaTotalNFe; }},
    {"736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ",
     [](V v, I item) { return v.NFCe() && !item.Prod.veicProd.chassi.empty(); }},
    {"737-Rejeição: NFC-e com grupo de Medicamentos [nItem: ",
     [](V v, I item) { return v.NFCe() && !item.Prod.med.Empty(); }},
    {"738-Rejeição: NFC-e com grupo de Armamentos [nItem: ",
     [](V v, I item) { return v.NFCe() && !item.Prod.arma.Empty(); }},
    {"348-Rejeição: NFC-e com grupo RECOPI [nItem: ",
     [](V v, I item) { return v.NFCe() && !item.Prod.nRECOPI.empty(); }},
    {"740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ",
     [](V v, I item) { return v.NFCe() && item.Imposto.ICMS.CST == cst51; }},
    // clang-format off
    {"741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ",
     [](V v, I item) { return v.NFCe() && Em(item.Imposto.ICMS.CST, {cstPart10, cstPart90}); }},
    {"742-Rejeição: NFC-e com grupo do IPI [nItem: ",
     // clang-format on
     [](V v, I item) {
         // One filled field is enough to count the group as present. The amounts are tested for
         // being non-zero, so a negative one counts too, unlike in the II, PIS-ST and COFINS-ST
         // rules below, which look for values above zero.
         const TIPI& ipi = item.Imposto.IPI;
         return v.NFCe() && (!ipi.cEnq.empty() || !ipi.vBC.IsZero() || !ipi.qUnid.IsZero() || !ipi.vUnid.IsZero() ||
                             !ipi.pIPI.IsZero() || !ipi.vIPI.IsZero());
     }},
    {"743-Rejeição: NFC-e com grupo do II [nItem: ",
     [](V v, I item) {
         // An import CFOP fails the rule by itself, even when all four II amounts are zero.
         const TII& ii = item.Imposto.II;
         return v.NFCe() && (ii.vBc > 0 || ii.vDespAdu > 0 || ii.vII > 0 || ii.vIOF > 0 || Importacao(item));
     }},
    {"746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ",
     [](V v, I item) {
         const TPISST& st = item.Imposto.PISST;
         return v.NFCe() && (st.vBc > 0 || st.pPis > 0 || st.qBCProd > 0 || st.vAliqProd > 0 || st.vPIS > 0);
     }},
    {"749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ",
     [](V v, I item) {
         const TCOFINSST& st = item.Imposto.COFINSST;
         return v.NFCe() && (st.vBC > 0 || st.pCOFINS > 0 || st.qBCProd > 0 || st.vAliqProd > 0 || st.vCOFINS > 0);
     }},
    {"856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: ",
     [](V v, I item) { return v.NFe() && v.Desde400() && GLP(item) && !(item.Prod.comb.vPart > 0); }},
    {"629-Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e Quantidade Comercial "
     "[nItem: ",
     [](V v, I item) {
         // The product is worked out in floating point, so a cent of tolerance absorbs the
         // rounding of vProd. With 3 units at 3.333 the product is 9.999: a vProd of 10.00 passes
         // and one of 10.02 fails.
         const TProd& p = item.Prod;
         return FinalidadeNormal(v) && DiferemMaisQue(p.vProd.ToDouble(), p.vUnCom * p.qCom.ToDouble(), 0.01);
     }},
    {"630-Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e Quantidade Tributável [nItem: ",
     [](V v, I item) {
         // The same vProd must also match the taxable unit's price and quantity, so an item sold
         // by the box and taxed by the piece has to agree with both products. Either rule can fail
         // without the other.
         const TProd& p = item.Prod;
         return FinalidadeNormal(v) && DiferemMaisQue(p.vProd.ToDouble(), p.vUnTrib * p.qTrib.ToDouble(), 0.01);
     }},
    {"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ",
     [](V v, I item) {
         // Only these four CSTs are checked; an item with another one passes whatever its values.
         // The rate is a percentage, hence the division: a base of 1000 at 18 gives 180, so a
         // vICMS of 180.01 passes and one of 180.02 fails.
         const TICMS& icms = item.Imposto.ICMS;
         return Em(icms.CST, {cst00, cst10, cst20, cst70}) && FinalidadeNormal(v) &&
                DiferemMaisQue(icms.vICMS.ToDouble(), icms.vBC.ToDouble() * icms.pICMS.ToDouble() / 100, 0.01);
     }},
    {"625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ",
     [](V v, I item) {
         // The registration belongs to the recipient while the reason belongs to the item, so one
         // missing ISUF is reported once for each item exempted for this reason.
         return item.Imposto.ICMS.motDesICMS == TpcnMotivoDesoneracaoICMS::mdiSuframa && v.nfe.Dest.ISUF.empty();
     }},
    {"530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ",
     [](V v, I item) {
         // One ISSQN field with content marks the item as taxed by it. The registration is the
         // issuer's, so the message repeats for each such item while IM stays empty.
         const TISSQN& iss = item.Imposto.ISSQN;
         return v.nfe.Emit.IM.empty() &&
                (iss.vBC > 0 || iss.vAliq > 0 || iss.vISSQN > 0 || iss.cMunFG > 0 || !iss.cListServ.empty());
     }},
    {"287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ",
     [](V, I item) {
         // Zero means no municipality was given and passes; only a positive code goes to
         // ValidarMunicipio.
         const int municipio = item.Imposto.ISSQN.cMunFG;
         return municipio > 0 && !dfeutil::ValidarMunicipio(municipio);
     }},
    {"611-Rejeição: GTIN (cEAN) inválido [nItem: ",
     [](V v, I item) { return v.Desde400() && ComGTIN(item.Prod.cEAN) && !dfeutil::ValidarGTIN(item.Prod.cEAN); }},
    {"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ",
     [](V v, I item) {
         // Checked apart from rule 611, so a single bar code can be reported both as invalid and
         // for its prefix.
         return v.Desde400() && ComGTIN(item.Prod.cEAN) && !dfeutil::ValidarPrefixoGTIN(item.Prod.cEAN);
     }},
    {"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ",
     [](V v, I item) { return v.Desde400() && ComGTIN(item.Prod.cEAN) && SemGTIN(item.Prod.cEANTrib); }},
    {"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ",
     [](V v, I item) {
         return v.Desde400() && ComGTIN(item.Prod.cEANTrib) && !dfeutil::ValidarGTIN(item.Prod.cEANTrib);
     }},
    {"884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ",
     [](V v, I item) {
         return v.Desde400() && ComGTIN(item.Prod.cEANTrib) && !dfeutil::ValidarPrefixoGTIN(item.Prod.cEANTrib);
     }},
    {"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ",
     [](V v, I item) { return v.Desde400() && ComGTIN(item.Prod.cEANTrib) && SemGTIN(item.Prod.cEAN); }},
    {"889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ",
     [](V v, I item) { return v.Desde400() && EmBranco(item.Prod.cEAN); }},
    {"879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: ",
     [](V v, I item) {
         // Both conditions belong to the item; a manufacturer's CNPJ that is given is left to rule
         // 489 below.
         return v.Desde400() && item.Prod.indEscala == TpcnIndEscala::ieNaoRelevante && item.Prod.CNPJFab.empty();
     }},
    {"489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ",
     [](V v, I item) {
         return v.Desde400() && !item.Prod.CNPJFab.empty() && !dfeutil::ValidarCNPJ(item.Prod.CNPJFab);
     }},
    {"854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ",
     [](V v, I item) { return v.Desde400() && GLP(item) && UpperCase(item.Prod.uTrib) != "KG"; }},
};

// Rules of layout 4.00 on each batch of the item.
const std::pair<std::string_view, bool (*)(V, const TRastroCollectionItem&)> cRegrasDoLote[] = {
    {"877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ",
     [](V v, const TRastroCollectionItem& lote) { return lote.dFab > v.nfe.Ide.dEmi; }},
    {"870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ",
     [](V, const TRastroCollectionItem& lote) { return lote.dVal < lote.dFab; }},
};

// Tells whether a medicine with an ANVISA code lacks the batch data it needs. The batches are the
// item's, not the medicine's, so one batch satisfies all medicines of the item. Sales by internet
// or telephone, inbound documents, purposes other than normal and the listed CFOPs are exempt: an
// outbound item without batches passes with CFOP "5922" and, when sold in person, fails with
// "5102".
bool MedicamentoSemRastreio(V v, I item, const TmedCollectionItem& med) {
    const TpcnPresencaComprador presenca = v.nfe.Ide.indPres;
    return !med.cProdANVISA.empty() && item.Prod.rastro.Empty() && FinalidadeNormal(v) &&
           presenca != TpcnPresencaComprador::pcInternet && presenca != TpcnPresencaComprador::pcTeleatendimento &&
           std::ranges::find(cCFOPsSemRastreio, item.Prod.CFOP) == std::end(cCFOPsSemRastreio) &&
           v.nfe.Ide.tpNF == TpcnTipoNFe::tnSaida;
}

// Rules of layout 4.00 after the batches.
const TRegraItem cRegrasDoCombustivel[] = {
    {"461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
     "[nItem: ",
     [](V, I item) {
         // The counterpart of rule 855: percentages are refused on any other product, and on GLP
         // they must add up. An item meets at most one of the two messages.
         const TComb& comb = item.Prod.comb;
         return !GLP(item) && (comb.pGLP > 0 || comb.pGNn > 0 || comb.pGNi > 0);
     }},
    {"855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: ",
     [](V, I item) {
         // Compared without tolerance: 60 + 25 + 15 passes, while a sum of 99.99 fails. A GLP item
         // with all three percentages at zero fails too.
         const TComb& comb = item.Prod.comb;
         return GLP(item) && comb.pGLP + comb.pGNn + comb.pGNi != Currency(100);
     }},
};

// What the items add up to, and what they say about the document as a whole.
struct TSomas {
    // PIS and COFINS are kept in two sums each, goods in vPIS and vCOFINS and services in
    // vPISServico and vCOFINSServico, because the document declares them in separate totals,
    // ICMSTot and ISSQNtot.
    Currency vBC, vICMS, vICMSDeson, vBCST, vST, vProd, vFrete, vSeg, vDesc, vII, vIPI, vPIS, vCOFINS, vOutro, vPISST,
        vCOFINSST, vFCP, vFCPST, vFCPSTRet, vIPIDevol, vPISServico, vCOFINSServico, vTotTrib;
    bool FaturamentoDireto = false;  // some item is a vehicle sold by direct invoicing
    bool NFImportacao = false;       // some item's CFOP is an import's
    // Set by VerificarItem and not by Somar, and only from layout 4.00 on; in older layouts it
    // stays false. Once true it switches off rule 772 for the whole document.
    bool UFCons = false;             // some item's fuel is consumed in another state

    // Adds one item to the sums, so it must run exactly once per item. Values fall in two groups:
    // those added for every item, and those added only when the item's IndTot says it counts
    // towards the total. A new sum has to go into the group its document total follows, or the
    // matching rule in cRegrasDosTotais will fail.
    void Somar(V v, I item) {
        const TProd& prod = item.Prod;
        const TImposto& imposto = item.Imposto;
        const TICMS& icms = imposto.ICMS;
        // Worked out once, as it steers three choices below: the PIS sum, the COFINS sum and
        // whether vProd is counted.
        const bool servico = Servico(item);
        // From here to COFINS the values are added whatever IndTot says. An item left out of the
        // total with a freight of 5 still adds 5 to vFrete.
        vTotTrib += imposto.vTotTrib;
        vFrete += prod.vFrete;
        vSeg += prod.vSeg;
        vOutro += prod.vOutro;
        vDesc += prod.vDesc;
        vII += imposto.II.vII;
        vIPI += imposto.IPI.vIPI;
        vIPIDevol += item.vIPIDevol;
        vICMSDeson += icms.vICMSDeson;
        (servico ? vPISServico : vPIS) += imposto.PIS.vPIS;
        (servico ? vCOFINSServico : vCOFINS) += imposto.COFINS.vCOFINS;
        // An item outside the total adds nothing to the tax bases, the ICMS, ST and FCP sums or
        // vProd.
        if (prod.IndTot == TpcnIndicadorTotal::itSomaTotalNFe) {
            vBC += icms.vBC;
            vICMS += icms.vICMS;
            vBCST += icms.vBCST;
            vST += icms.vICMSST;
            vFCP += icms.vFCP;
            vFCPST += icms.vFCPST;
            vFCPSTRet += icms.vFCPSTRet;
            // PIS-ST, like COFINS-ST below, is summed only when the item says that it makes up the
            // total, since TotalDaNota adds both sums to the expected vNF.
            if (imposto.PISST.indSomaPISST == TIndSomaPISST::ispPISSTCompoe) vPISST += imposto.PISST.vPIS;
            if (imposto.COFINSST.indSomaCOFINSST == TIndSomaCOFINSST::iscCOFINSSTCompoe)
                vCOFINSST += imposto.COFINSST.vCOFINS;
            // A service's price normally stays out of vProd because TotalDaNota brings services in
            // through vServ. Goods of 100 and a service of 40 give a vProd of 100. In an
            // adjustment document services are counted in vProd as well.
            if (!servico || v.nfe.Ide.finNFe == TpcnFinalidadeNFe::fnAjuste) vProd += prod.vProd;
        }
        // This flag and the next only ever turn on: one vehicle or one import item marks the whole
        // document, whatever the items after it say.
        FaturamentoDireto = FaturamentoDireto || prod.veicProd.tpOP == TpcnTipoOperacao::toFaturamentoDireto;
        NFImportacao = NFImportacao || Importacao(item);
    }

    // The total the document's vNF must match.
    Currency TotalDaNota(V v) const {
        // Taken from the document's own ISSQN total, as Somar keeps no sum of service values.
        const Currency vServ = v.nfe.Total.ISSQNtot.vServ;
        // Discount and exempted ICMS are subtracted together. A vProd of 1000 with freight 50,
        // discount 30 and exempted ICMS 20 gives 1000.
        const Currency comum =
            vProd + vFrete + vSeg + vOutro + vII + vIPI + vServ + vPISST + vCOFINSST - (vDesc + vICMSDeson);
        // Direct invoicing of a vehicle leaves ST, its FCP and the returned IPI out. With a common
        // part of 1000 and a vST of 80 the total is 1080, but 1000 when FaturamentoDireto is set.
        return FaturamentoDireto ? comum : comum + vST + vFCPST + vIPIDevol;
    }
};

// Runs the item's rules in the order its messages appear: general, batches, medicines, fuel. Of
// the sums it changes only UFCons; the amounts are added by Somar.
void VerificarItem(TVerificacao& v, I item, TSomas& somas) {
    Aplicar(v, cRegrasDoItem, item);
    // Everything below belongs to layout 4.00 and doesn't test the version itself, so it must stay
    // after this return.
    if (!v.Desde400()) return;
    const TComb& comb = item.Prod.comb;
    // A blank consumption state says nothing and is ignored. With an issuer in SP, fuel consumed
    // in RJ sets the flag.
    somas.UFCons = somas.UFCons || (!comb.UFcons.empty() && comb.UFcons != v.nfe.Emit.EnderEmit.UF);
    // Each batch meets each rule, and the message names the item and not the batch, so two bad
    // batches give the same line twice. Equal dates pass both rules.
    for (const TRastroCollectionItem& lote : item.Prod.rastro)
        for (const auto& [mensagem, falha] : cRegrasDoLote)
            if (falha(v, lote)) v.Adicionar(mensagem, item);
    for (const TmedCollectionItem& med : item.Prod.med)
        if (MedicamentoSemRastreio(v, item, med))
            v.Adicionar("873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ",
                        item);
    Aplicar(v, cRegrasDoCombustivel, item);
}

// A total against the sum of its item values, exactly.
struct TRegraTotal {
    std::string_view Mensagem;
    // A plain function pointer, so a rule's lambda can't capture anything; what it needs has to
    // come through the check's state or the sums.
    bool (*Falha)(V, const TSomas&);
};

// No tolerance at all: 100.00 against 100.01 fails. Only the product total and vNF go through
// DiferemMaisQue instead, with a margin of 0.009 that is still under a cent.
bool Difere(Currency total, Currency soma) { return total != soma; }

const TRegraTotal cRegrasDosTotais[] = {
    {"772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente",
     [](V v, const TSomas& s) {
         // All the conditions must hold for a failure. The operation passes when issuer and
         // recipient share the same CNPJCPF, when delivery goes to another state, or when some
         // fuel is consumed in another state.
         const std::string& ufEmitente = v.nfe.Emit.EnderEmit.UF;
         return !s.UFCons && v.nfe.Ide.idDest == TpcnDestinoOperacao::doInterestadual &&
                v.nfe.Dest.EnderDest.UF == ufEmitente && v.nfe.Dest.CNPJCPF != v.nfe.Emit.CNPJCPF &&
                v.nfe.Entrega.UF == ufEmitente;
     }},
    {"531-Rejeição: Total da BC ICMS difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vBC, s.vBC); }},
    {"532-Rejeição: Total do ICMS difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vICMS, s.vICMS); }},
    {"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vICMSDeson, s.vICMSDeson); }},
    {"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vBCST, s.vBCST); }},
    {"534-Rejeição: Total do ICMS-ST difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vST, s.vST); }},
    // clang-format off
    {"564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
     [](V v, const TSomas& s) { return DiferemMaisQue(v.nfe.Total.ICMSTot.vProd.ToDouble(), s.vProd.ToDouble(), 0.009); }},
    {"535-Rejeição: Total do Frete difere do somatório dos itens",
     // clang-format on
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vFrete, s.vFrete); }},
    {"536-Rejeição: Total do Seguro difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vSeg, s.vSeg); }},
    {"537-Rejeição: Total do Desconto difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vDesc, s.vDesc); }},
    {"601-Rejeição: Total do II difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vII, s.vII); }},
    {"538-Rejeição: Total do IPI difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vIPI, s.vIPI); }},
    {"602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vPIS, s.vPIS); }},
    {"603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vCOFINS, s.vCOFINS); }},
    {"604-Rejeição: Total do vOutro difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vOutro, s.vOutro); }},
    {"608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ISSQNtot.vPIS, s.vPISServico); }},
    {"609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ISSQNtot.vCOFINS, s.vCOFINSServico); }},
    {"861-Rejeição: Total do FCP difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vFCP, s.vFCP); }},
    {"862-Rejeição: Total do FCP ST difere do somatório dos itens",
     [](V v, const TSomas& s) { return v.NFe() && Difere(v.nfe.Total.ICMSTot.vFCPST, s.vFCPST); }},
    {"859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens",
     [](V v, const TSomas& s) { return v.NFe() && Difere(v.nfe.Total.ICMSTot.vFCPSTRet, s.vFCPSTRet); }},
    {"863-Rejeição: Total do IPI devolvido difere do somatório dos itens",
     [](V v, const TSomas& s) { return v.NFe() && Difere(v.nfe.Total.ICMSTot.vIPIDevol, s.vIPIDevol); }},
    // An import's total carries customs costs the items do not show, so it is not checked;
    // a total that left out the exempted ICMS passes too.
    {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.",
     [](V v, const TSomas& s) {
         // TotalDaNota has already subtracted the exempted ICMS, so adding it back gives the
         // second accepted total. With items of 1000 and 20 exempted, a vNF of 980 or 1000 passes
         // and one of 990 fails.
         const Currency vNF = v.nfe.Total.ICMSTot.vNF;
         const Currency calculado = s.TotalDaNota(v);
         return !s.NFImportacao && vNF != calculado && DiferemMaisQue(vNF.ToDouble(), calculado.ToDouble(), 0.009) &&
                DiferemMaisQue(vNF.ToDouble(), (calculado + s.vICMSDeson).ToDouble(), 0.009);
     }},
    {"685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens",
     [](V v, const TSomas& s) { return Difere(v.nfe.Total.ICMSTot.vTotTrib, s.vTotTrib); }},
};

// Compares the payments with vNF as the document declares it, not with the total worked out from
// the items. Before layout 4.00 only an NFC-e is checked; from 4.00 on the rules depend on the
// document's purpose, and one that is neither normal, complementary nor a return has no payment
// rule here.
void VerificarPagamentos(TVerificacao& v) {
    const TpagCollection& pagamentos = v.nfe.pag;
    Currency soma;
    for (const TpagCollectionItem& pagamento : pagamentos) soma += pagamento.vPag;
    const Currency vNF = v.nfe.Total.ICMSTot.vNF;
    // The older layout has no allowance for change in this rule: the payments must equal vNF to
    // the cent, whether they fall short or exceed it.
    if (v.NFCe() && !v.Desde400() && soma != vNF)
        v.Adicionar("767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
    if (!v.Desde400()) return;

    const TpcnFinalidadeNFe finalidade = v.nfe.Ide.finNFe;
    const auto semPagamento = [](const TpagCollectionItem& p) { return p.tPag == TpcnFormaPagamento::fpSemPagamento; };
    if (finalidade == TpcnFinalidadeNFe::fnNormal || finalidade == TpcnFinalidadeNFe::fnComplementar) {
        // Reported once however many payments say so, unlike rule 871 below.
        if (v.NFCe() && std::ranges::any_of(pagamentos, semPagamento))
            v.Adicionar("899-Rejeição: Informado incorretamente o campo meio de pagamento");
        // A shortfall is refused for an NFC-e only, while the two rules on change below hold for
        // other models too.
        if (v.NFCe() && soma < vNF) v.Adicionar("865-Rejeição: Total dos pagamentos menor que o total da nota");
        // Excludes rule 869, which needs change above zero. Payments of 120 for a vNF of 100 with
        // no change given fail here.
        if (pagamentos.vTroco.IsZero() && soma > vNF)
            v.Adicionar(
                "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o "
                "total da nota");
        // Change must account for the whole excess: for 120 paid on 100, change of 20 passes, and
        // 15 fails because 105 is left.
        if (pagamentos.vTroco > 0 && vNF != soma - pagamentos.vTroco)
            v.Adicionar("869-Rejeição: Valor do troco incorreto");
    } else if (finalidade == TpcnFinalidadeNFe::fnDevolucao) {
        // A return must carry no real payment. Each payment of another kind adds its own message,
        // and an empty list adds none.
        for (const TpagCollectionItem& pagamento : pagamentos)
            if (!semPagamento(pagamento))
                v.Adicionar("871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento");
    }
}

}  // namespace

// The total rules read finished sums, so the loop over the items has to end before they run.
// Messages therefore come out as items in document order, then totals, then payments, and nothing
// stops at the first failure. A document without items still has its totals and payments checked.
void VerificarItensTotaisEPagamentos(TVerificacao& v) {
    TSomas somas;
    for (const TDetCollectionItem& item : v.nfe.Det) {
        VerificarItem(v, item, somas);
        // Kept outside VerificarItem, which returns early for layouts before 4.00; the sums are
        // needed in all layouts, and an item that broke a rule is counted as well.
        somas.Somar(v, item);
    }
    for (const auto& [mensagem, falha] : cRegrasDosTotais)
        if (falha(v, somas)) v.Adicionar(mensagem);
    VerificarPagamentos(v);
}

}  // namespace zori::regras
