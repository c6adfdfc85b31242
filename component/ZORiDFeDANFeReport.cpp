/*
 * Common ground for reports that print a fiscal note: it keeps the two-way link with the document
 * component, works out the PDF folder, and turns the fields of a note into the texts and amounts
 * to print. The print operations raise an error in this class, except ImprimirDANFECancelado,
 * which sets a flag and hands over to ImprimirDANFE. The text and value methods change nothing:
 * they work from their arguments and the report's option fields, so they need no linked component.
 * Only the folder rule reads the note through the link.
 */
#include "component/ZORiDFeDANFeReport.h"

#include "component/ZORiNFe.h"
#include "component/validador/FormatacaoDocumento.h"
#include "model/ConversaoReferencia.h"
#include "model/NFe.h"
#include "platform/FormatFloat.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"

namespace zori {
namespace {

constexpr std::string_view kQuebra = "\r\n";
constexpr std::string_view kSemGTIN = "SEM GTIN";
constexpr std::string_view kDuasCasas = ",0.00";

// Item indexes count from 0, so an index equal to Count() is already outside.
bool ItemValido(const TNFe& nfe, std::size_t item) { return item < nfe.Det.Count(); }

// The item's discount, its relieved ICMS included when the report counts it as discount.
Currency DescontoDoItem(const TDetCollectionItem& item, bool comDesonerado) {
    // With vDesc 10.00 and vICMSDeson 2.50 the result is 12.50 when comDesonerado is set,
    // otherwise 10.00.
    return item.Prod.vDesc + (comDesonerado ? item.Imposto.ICMS.vICMSDeson : Currency());
}

// "xCampo: xTexto" of each observation, joined by ";" and closed by "; ".
template <class Lista>
std::string Observacoes(const Lista& lista) {
    std::string texto;
    for (const auto& obs : lista) texto += (texto.empty() ? "" : ";") + obs.xCampo + ": " + obs.xTexto;
    return texto.empty() ? texto : texto + "; ";
}

// Model 0 means the note does not state one, so the component's own name is used; an unlisted
// model gives an empty text.
std::string DescricaoModelo(const TZORiNFe& componente, int modelo) {
    switch (modelo) {
        case 55: return "NFe";
        case 65: return "NFCe";
        case 0: return componente.GetNomeModeloDFe();
        default: return "";
    }
}

}  // namespace

TZORiDFeDANFeReport::~TZORiDFeDANFeReport() {
    // The link must be fetched before the pointer is cleared, because Vinculo() reads that
    // pointer. Clearing it before the notification means that a call back into this report finds
    // no component.
    TVinculoDANFe* vinculo = Vinculo();
    FZORiNFe = nullptr;
    if (vinculo) vinculo->Notification(*this);
}

// Gives null both when no component is linked and when the linked one does not implement
// TVinculoDANFe.
TVinculoDANFe* TZORiDFeDANFeReport::Vinculo() const { return dynamic_cast<TVinculoDANFe*>(FZORiNFe); }

void TZORiDFeDANFeReport::SetZORiNFe(TZORiDFe* Value) {
    if (Value == FZORiNFe) return;
    // The type is checked before anything changes, so a refused component leaves the old link
    // intact.
    if (Value && !dynamic_cast<TZORiNFe*>(Value)) throw EZORiNFeException("ZORiDANFE.NFE deve ser do tipo TZORiNFe");
    TVinculoDANFe* anterior = Vinculo();
    // Stored before either side is told: should SetDANFE call back with this same component, the
    // first test of this method ends the recursion.
    FZORiNFe = Value;
    // The old component is released only if it still points to this report; one that has since
    // taken another report keeps it.
    if (anterior && anterior->DANFE() == this) anterior->SetDANFE(nullptr);
    if (TVinculoDANFe* novo = Vinculo()) novo->SetDANFE(this);
}

// Drops the pointer without calling the component, and ignores the removal of a component that is
// not the linked one.
void TZORiDFeDANFeReport::ComponenteRemovido(const TZORiDFe& Componente) {
    if (&Componente == FZORiNFe) FZORiNFe = nullptr;
}

std::string TZORiDFeDANFeReport::GetSeparadorPathPDF(std::string_view aInitialPath) const {
    const TVinculoDANFe* vinculo = Vinculo();
    // Without a linked component, or with IndexImpressaoIndividual past the last note, there is no
    // issuer or date to build a folder from, so the initial path comes back unchanged.
    if (!vinculo || IndexImpressaoIndividual >= vinculo->QuantidadeNFe()) return std::string(aInitialPath);
    // The cast relies on SetZORiNFe having refused everything but a TZORiNFe.
    const auto& componente = static_cast<const TZORiNFe&>(*FZORiNFe);
    TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
    const TNFe& nfe = vinculo->NFe(IndexImpressaoIndividual);
    // The folder follows the note's issue date or today's date, so reprinting an old note can land
    // in a different folder depending on this option.
    const TDateTime data = arquivos.EmissaoPathNFe ? nfe.Ide.dEmi : TDateTime::Now();
    const std::string modelo = DescricaoModelo(componente, nfe.Ide.modelo);
    // The option empties only the literal; the model name itself is still passed to GetPath.
    const std::string literal = arquivos.AdicionarLiteral ? modelo : "";
    return arquivos.GetPath(aInitialPath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

// ---- Print operations ---------------------------------------------------------------------

void TZORiDFeDANFeReport::NaoImplementado(std::string_view Operacao) const {
    // The message names both the operation and the class, which tells a caller which report lacks
    // which output.
    throw EZORiNFeException(std::string(Operacao) + " não implementado em: " + ClassName());
}

void TZORiDFeDANFeReport::ImprimirDANFE(const TNFe*) { NaoImplementado("ImprimirDANFE"); }

void TZORiDFeDANFeReport::ImprimirDANFECancelado(const TNFe* ANFe) {
    // The destructor resets the flag even when ImprimirDANFE raises, so a failed print cannot mark
    // the next note as cancelled. It sets false rather than the earlier value.
    struct TCanceladaDuranteImpressao {
        bool& cancelada;
        ~TCanceladaDuranteImpressao() { cancelada = false; }
    } restaurar{Cancelada};
    Cancelada = true;
    ImprimirDANFE(ANFe);
}

void TZORiDFeDANFeReport::ImprimirDANFEResumido(const TNFe*) { NaoImplementado("ImprimirDANFEResumido"); }
void TZORiDFeDANFeReport::ImprimirDANFEPDF(const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TZORiDFeDANFeReport::ImprimirDANFEPDF(std::ostream&, const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TZORiDFeDANFeReport::ImprimirDANFEResumidoPDF(const TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TZORiDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream&, const TNFe*) {
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TZORiDFeDANFeReport::ImprimirEVENTO(const TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TZORiDFeDANFeReport::ImprimirEVENTOPDF(const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TZORiDFeDANFeReport::ImprimirEVENTOPDF(std::ostream&, const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TZORiDFeDANFeReport::ImprimirINUTILIZACAO(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TZORiDFeDANFeReport::ImprimirINUTILIZACAOPDF(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }
void TZORiDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::ostream&, const TNFe*) {
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}

// ---- Text rules ---------------------------------------------------------------------------

std::string TZORiDFeDANFeReport::SeparadorDetalhamentos() const {
    return QuebraLinhaEmDetalhamentos ? std::string(kQuebra) : " - ";
}

std::string TZORiDFeDANFeReport::ManterCodigo(std::string_view scEAN, std::string_view scProd) const {
    const std::string ean = Trim(scEAN);
    // The product code stands in when the option is off, the EAN is blank, or it reads exactly
    // "SEM GTIN", the marker for goods without a barcode.
    return ImprimeCodigoEan && !ean.empty() && ean != kSemGTIN ? ean : Trim(scProd);
}

std::string TZORiDFeDANFeReport::ManterNomeImpresso(std::string_view sXNome, std::string_view sXFant) const {
    return std::string(ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome);
}

std::string TZORiDFeDANFeReport::ManterUnidades(std::string_view sUCom, std::string_view sUTrib) const {
    const std::string tributavel = Trim(sUTrib);
    // The taxable unit goes on a second line: "CX" and "UN" give "CX", a line break, "UN". A blank
    // one adds no line.
    return Trim(sUCom) + (tributavel.empty() ? "" : std::string(kQuebra) + tributavel);
}

std::string TZORiDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) const {
    // Like ManterValoresUnitarios, adds the taxable figure as a second line only when it is above
    // zero, so 0 leaves a single line.
    return FormatarQuantidade(dQCom, true) +
           (dQTrib > 0 ? std::string(kQuebra) + FormatarQuantidade(dQTrib, true) : "");
}

std::string TZORiDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) const {
    return FormatarValorUnitario(dVCom) + (dVTrib > 0 ? std::string(kQuebra) + FormatarValorUnitario(dVTrib) : "");
}

std::string TZORiDFeDANFeReport::ManterInfAdFisco(const TNFe& ANFe) const {
    const std::string& fisco = ANFe.InfAdic.infAdFisco;
    if (fisco.empty()) return "";
    // The separator is added only when complementary text exists to follow, and not after a text
    // already ending in ";", which would double it.
    const bool separar = !ANFe.InfAdic.infCpl.empty() && fisco.back() != ';';
    return fisco + (separar ? "; " : "");
}

std::string TZORiDFeDANFeReport::TrataDocumento(std::string_view sCNPJCPF) const {
    if (Trim(sCNPJCPF).empty()) return std::string(sCNPJCPF);
    // Exactly 14 characters select the CNPJ label and any other length the CPF one, so the number
    // is expected without its mask.
    return (sCNPJCPF.size() == 14 ? " CNPJ: " : " CPF: ") + validador::FormatarCNPJouCPF(sCNPJCPF);
}

std::string TZORiDFeDANFeReport::ManterinfAdProd(const TNFe& aNFE, std::size_t inItem) const {
    if (ExibeInforAdicProduto != TinfAdcProd::infDescricao || !ItemValido(aNFE, inItem)) return "";
    const std::string separador = SeparadorDetalhamentos();
    // Each ";" in the text marks a break: "Lote 1;Val 2" becomes " - Lote 1 - Val 2", or separate
    // lines when QuebraLinhaEmDetalhamentos is set.
    const std::string texto = ReplaceAll(Trim(aNFE.Det[inItem].infAdProd), ";", separador);
    return texto.empty() ? texto : separador + texto;
}

std::string TZORiDFeDANFeReport::ManterXPedNItemPed(const TNFe& aNFE, std::size_t inItem) const {
    // The index is not checked here: callers must pass an existing item, as ManterXProd does.
    const TProd& prod = aNFE.Det[inItem].Prod;
    if (!ImprimeXPedNItemPed || (prod.xPed.empty() && prod.nItemPed.empty())) return "";
    // The leading ";" turns into the separator as well, so order 123 and item 1 give " - N.Pedido
    // = 123  N.Item = 1". A ";" inside the order number is replaced too.
    return ReplaceAll(";N.Pedido = " + prod.xPed + "  N.Item = " + prod.nItemPed, ";", SeparadorDetalhamentos());
}

std::string TZORiDFeDANFeReport::ManterXProd(const TNFe& aNFE, std::size_t inItem) const {
    if (!ItemValido(aNFE, inItem)) return "";
    // Both additions bring their own leading separator or are empty, so the name never ends in a
    // stray one.
    return aNFE.Det[inItem].Prod.xProd + ManterinfAdProd(aNFE, inItem) + ManterXPedNItemPed(aNFE, inItem);
}

std::string TZORiDFeDANFeReport::ManterInfCompl(const TNFe& ANFe) const { return ANFe.InfAdic.infCpl; }

std::string TZORiDFeDANFeReport::ManterInfContr(const TNFe& ANFe) const {
    // The option hides only these observations; those of ManterObsFisco are printed regardless.
    return ImprimeInfContr ? Observacoes(ANFe.InfAdic.obsCont) : "";
}

std::string TZORiDFeDANFeReport::ManterObsFisco(const TNFe& ANFe) const { return Observacoes(ANFe.InfAdic.obsFisco); }

std::string TZORiDFeDANFeReport::ManterProcreferenciado(const TNFe& ANFe) const {
    std::string texto;
    for (const auto& processo : ANFe.InfAdic.procRef)
        texto += (texto.empty() ? "" : ";") + std::string("PROCESSO OU ATO CONCESSÓRIO Nº: ") + processo.nProc +
                 " - ORIGEM: " + indProcToDescrStr(processo.indProc);
    // The closing "; " lets another block follow directly; without processes the text stays empty.
    return texto.empty() ? texto : texto + "; ";
}

std::string TZORiDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) const {
    // With a value of 100 and a discount of 10, the option prints 90; without it the discount is
    // ignored.
    return FormatFloatBR(kDuasCasas, ImprimeTotalLiquido ? dVProd - dvDesc : dVProd);
}

std::string TZORiDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) const {
    // With the option off a formatted zero is printed, not an empty text.
    return FormatFloatBR(kDuasCasas, ExibeTotalTributosItem ? dvTotTrib : 0.0);
}

std::string TZORiDFeDANFeReport::ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST) const {
    const bool simples = dCRT == TpcnCRT::crtSimplesNacional || dCRT == TpcnCRT::crtMEI;
    const bool monofasico = dCST == TpcnCSTIcms::cst02 || dCST == TpcnCSTIcms::cst15 || dCST == TpcnCSTIcms::cst53 ||
                            dCST == TpcnCSTIcms::cst61;
    // Simples Nacional and MEI issuers show the CSOSN, except under CST 02, 15, 53 or 61, where
    // the CST is shown for them too.
    return !simples || monofasico ? CSTICMSToStr(dCST) : CSOSNIcmsToStr(dCSOSN);
}

// ---- Values -------------------------------------------------------------------------------

double TZORiDFeDANFeReport::CalcularValorDescontoTotal(const TNFe& ANFE) const {
    // Sums are kept in Currency and converted to double once, at the end, to avoid adding binary
    // rounding errors along the way.
    Currency desconto = ANFE.Total.ICMSTot.vDesc;
    if (ExibeICMSDesoneradoComoDesconto) desconto += ANFE.Total.ICMSTot.vICMSDeson;
    return desconto.ToDouble();
}

double TZORiDFeDANFeReport::CalcularValorDescontoItem(const TNFe& ANFE, std::size_t ANItem) const {
    // An item outside the list counts as no discount instead of raising.
    return ItemValido(ANFE, ANItem) ? DescontoDoItem(ANFE.Det[ANItem], ExibeICMSDesoneradoComoDesconto).ToDouble()
                                    : 0.0;
}

double TZORiDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& ANFE, std::size_t ANItem,
                                                     const TValorLiquidoFlag& ATipoCalculo) const {
    if (!ItemValido(ANFE, ANItem)) return 0.0;
    const TProd& prod = ANFE.Det[ANItem].Prod;
    const auto com = [&](TValorLiquido parte) { return ATipoCalculo.count(parte) > 0; };
    Currency valor = prod.vProd;
    // Uses the same rule as CalcularValorDescontoItem, so the net value and the printed discount
    // agree on whether relieved ICMS counts.
    if (com(TValorLiquido::TVLDesconto)) valor -= DescontoDoItem(ANFE.Det[ANItem], ExibeICMSDesoneradoComoDesconto);
    if (com(TValorLiquido::TVLOutros)) valor += prod.vOutro;
    if (com(TValorLiquido::TVLFrete) || com(TValorLiquido::TVLSeguros)) valor += prod.vFrete + prod.vSeg;
    return valor.ToDouble();
}

double TZORiDFeDANFeReport::CalcularValorLiquidoItem(const TNFe& ANFE, std::size_t ANItem) const {
    // All parts take part: product 100, discount 10, other costs 5, freight 8 and insurance 2 give
    // 105.
    return CalcularValorLiquidoItem(ANFE, ANItem,
                                    {TValorLiquido::TVLFrete, TValorLiquido::TVLDesconto, TValorLiquido::TVLOutros,
                                     TValorLiquido::TVLSeguros});
}

}  // namespace zori
