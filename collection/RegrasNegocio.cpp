// The business-rule check: the run, the rules of the whole document by model, the
// instalments and the authorised downloaders. Items, totals and payments are in
// RegrasNegocioItens.cpp.
#include "collection/RegrasNegocio.h"

#include <algorithm>
#include <cmath>

#include "collection/RegrasNegocioVerificacao.h"
#include "component/utilitarios/ChaveAcesso.h"
#include "component/validador/CamposLayout.h"
#include "platform/StrUtils.h"

namespace zori {
namespace regras {

// A field holding only spaces counts as not informed wherever a rule uses this test. Rules that
// call empty() directly are stricter about what is empty: there a field of spaces still counts as
// filled.
bool EmBranco(std::string_view texto) { return Trim(texto).empty(); }
// Rules use the length of the result to tell a CPF from a CNPJ, so punctuation must not count:
// "123.456.789-09" gives 11 digits, not 14 characters.
std::string Digitos(std::string_view texto) { return OnlyNumber(Trim(texto)); }
// A negative lookup result becomes 0, so a state that is not found compares as code 0 instead of
// an arbitrary negative number.
int CodigoDaUF(std::string_view uf) { return std::max(0, UFtoCUF(uf)); }
// The first two digits of a municipality code are its state's code: 3550308 gives "35" and then
// 35. An unfilled code of 0 gives 0, because substr accepts a text shorter than two characters.
int DoisPrimeirosDigitos(int codigo) { return StrToIntDef(std::to_string(codigo).substr(0, 2), 0); }

// The difference is rounded to nine decimals before the comparison, because binary fractions leave
// noise behind: 1.1 - 1.0 is slightly above 0.1 in double, and without the rounding it would
// exceed a tolerance of 0.1. The comparison is strict, so a difference equal to the tolerance is
// accepted. The sign does not matter.
bool DiferemMaisQue(double a, double b, double tolerancia) {
    const double diferenca = std::round((a - b) * 1e9) / 1e9;
    return std::fabs(diferenca) > tolerancia;
}

// The result is in days with the time of day as a fraction, so 36 hours is 1.5. It is negative
// when the first argument is the earlier one, which makes the argument order matter in each date
// rule.
double Dias(TDateTime depois, TDateTime antes) { return depois.Value() - antes.Value(); }

namespace {

using V = const TVerificacao&;
using enum TpcnTipoEmissao;
using dfeutil::ValidarMunicipio;

bool Entre(TpcnTipoEmissao tpEmis, std::initializer_list<TpcnTipoEmissao> tipos) {
    return std::find(tipos.begin(), tipos.end(), tpEmis) != tipos.end();
}

// The municipality of a place must be of its state, 99 for abroad.
bool MunicipioForaDaUF(const TLocalNFe& local) {
    // A place without a state or municipality code is left alone, so an unfilled pickup or
    // delivery place does not break rules 277 and 279. For "EX" the expected prefix is 99, which
    // the required code 9999999 satisfies; "EX" with 3550308 gives 35 and is reported.
    if (local.UF.empty() || local.cMun <= 0) return false;
    const int uf = local.UF == "EX" ? 99 : CodigoDaUF(local.UF);
    return DoisPrimeirosDigitos(local.cMun) != uf;
}

// One non-blank field is enough for the carrier to count as present, so rule 754 also catches a
// group filled only in part, such as a state alone.
bool TransportadorInformado(const TTransporta& t) {
    return !EmBranco(t.CNPJCPF) || !EmBranco(t.xNome) || !EmBranco(t.IE) || !EmBranco(t.xEnder) || !EmBranco(t.xMun) ||
           !EmBranco(t.UF);
}

// Shared by the NFC-e rule 756 and the NF-e 4.00 rule 868, so a change to what counts as a vehicle
// affects both models.
bool VeiculoInformado(const TveicTransp& veiculo) {
    return !EmBranco(veiculo.placa) || !EmBranco(veiculo.UF) || !EmBranco(veiculo.RNTC);
}

// Several NFC-e rules turn on this answer: home delivery lifts 717, 753 and 754 and brings 785,
// 786 and 787 into play. On an NF-e the same value is itself the violation, rule 794.
bool EntregaADomicilio(V v) { return v.nfe.Ide.indPres == TpcnPresencaComprador::pcEntregaDomicilio; }

// The one referenced document of a complementary NF-e.
const TNFrefCollectionItem* ReferenciaDaComplementar(V v) {
    // Returns null unless there is exactly one reference, so rules 269 and 678 stay silent when
    // 254 or 255 already reports none or too many. The pointer refers into the document's own list
    // and is valid only as long as that list is unchanged.
    const TIde& ide = v.nfe.Ide;
    if (ide.finNFe != TpcnFinalidadeNFe::fnComplementar || ide.NFref.Count() != 1) return nullptr;
    return &ide.NFref[0];
}

// These rules apply whatever the model. Each entry pairs a message with a test that returns true
// when the rule is broken, and the order of entries is the order of the messages. The tests do not
// depend on one another, so one bad field can yield several messages. The 30-day limits are
// strict: exactly 30.0 days still passes.
const TRegra cRegrasDoDocumento[] = {
    {"701-Rejeição: Versão inválida", [](V v) { return v.nfe.infNFe.Versao < 3.10; }},
    {"502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes",
     [](V v) { return !ValidarConcatChave(v.nfe); }},
    {"897-Rejeição: Código numérico em formato inválido ",
     [](V v) { return !dfeutil::ValidarCodigoDFe(v.nfe.Ide.cNF, v.nfe.Ide.nNF, 8); }},
    {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora",
     [](V v) { return std::to_string(v.nfe.Emit.EnderEmit.cMun).substr(0, 2) != std::to_string(v.contexto.UFCodigo); }},
    {"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento",
     [](V v) { return v.nfe.Ide.dEmi > v.Agora; }},
    {"228-Rejeição: Data de Emissão muito atrasada", [](V v) { return Dias(v.Agora, v.nfe.Ide.dEmi) > 30.0; }},
    {"253-Rejeição: Digito Verificador da chave de acesso composta inválida",
     [](V v) { return !dfeutil::ValidarChave(v.nfe.infNFe.ID); }},
    {"270-Rejeição: Código Município do Fato Gerador: dígito inválido",
     [](V v) { return !ValidarMunicipio(v.nfe.Ide.cMunFG); }},
    {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente",
     [](V v) { return DoisPrimeirosDigitos(v.nfe.Ide.cMunFG) != CodigoDaUF(v.nfe.Emit.EnderEmit.UF); }},
    // clang-format off
    {"570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC",
     [](V v) { return Entre(v.nfe.Ide.tpEmis, {teSCAN, teSVCAN, teSVCRS}) && v.contexto.FormaEmissao == teNormal; }},
    {"571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN",
     // clang-format on
     [](V v) { return v.nfe.Ide.tpEmis != teSCAN && v.contexto.FormaEmissao == teSCAN; }},
    {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada",
     [](V v) {
         // Either SVC type in the document satisfies either configured SVC type; the two do not
         // have to be the same one.
         return Entre(v.contexto.FormaEmissao, {teSVCAN, teSVCRS}) && !Entre(v.nfe.Ide.tpEmis, {teSVCAN, teSVCRS});
     }},
    {"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do "
     "ambiente do Web Service)",
     [](V v) { return v.contexto.Ambiente != v.nfe.Ide.tpAmb; }},
    {"370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido",
     [](V v) {
         // Both kinds of avulsa issue, by the tax office and by the taxpayer, allow the normal
         // emission type alone.
         const TpcnProcessoEmissao procEmi = v.nfe.Ide.procEmi;
         return (procEmi == TpcnProcessoEmissao::peAvulsaFisco ||
                 procEmi == TpcnProcessoEmissao::peAvulsaContribuinte) &&
                v.nfe.Ide.tpEmis != teNormal;
     }},
    {"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal",
     [](V v) { return v.nfe.Ide.tpEmis == teNormal && (!v.nfe.Ide.xJust.empty() || !v.nfe.Ide.dhCont.IsEmpty()); }},
    {"557-A Justificativa de entrada em contingência deve ser informada",
     [](V v) {
         // Only these three types demand a justification here; SCAN and the two SVC types are not
         // in the list, so they pass without one.
         return Entre(v.nfe.Ide.tpEmis, {teContingencia, teFSDA, teOffLine}) && v.nfe.Ide.xJust.empty();
     }},
    {"558-Rejeição: Data de entrada em contingência posterior a data de recebimento",
     [](V v) { return v.nfe.Ide.dhCont > v.Agora; }},
    {"569-Rejeição: Data de entrada em contingência muito atrasada",
     [](V v) { return v.nfe.Ide.dhCont.Value() > 0 && Dias(v.Agora, v.nfe.Ide.dhCont) > 30.0; }},
    {"207-Rejeição: CNPJ do emitente inválido", [](V v) { return !dfeutil::ValidarCNPJouCPF(v.nfe.Emit.CNPJCPF); }},
    {"272-Rejeição: Código Município do Emitente: dígito inválido",
     [](V v) { return !ValidarMunicipio(v.nfe.Emit.EnderEmit.cMun); }},
    {"273-Rejeição: Código Município do Emitente: difere da UF do emitente",
     [](V v) { return DoisPrimeirosDigitos(v.nfe.Emit.EnderEmit.cMun) != CodigoDaUF(v.nfe.Emit.EnderEmit.UF); }},
    {"229-Rejeição: IE do emitente não informada", [](V v) { return v.nfe.Emit.IE.empty(); }},
    {"209-Rejeição: IE do emitente inválida ",
     [](V v) { return !dfeutil::ValidarIE(v.nfe.Emit.IE, v.nfe.Emit.EnderEmit.UF); }},
    {"208-Rejeição: CNPJ do destinatário inválido",
     [](V v) { return Digitos(v.nfe.Dest.CNPJCPF).size() >= 14 && !dfeutil::ValidarCNPJ(v.nfe.Dest.CNPJCPF); }},
    {"513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
     [](V v) { return v.nfe.Retirada.UF == "EX" && v.nfe.Retirada.cMun != 9999999; }},
    {"276-Rejeição: Código Município do Local de Retirada: dígito inválido",
     [](V v) {
         // A place abroad is skipped because rule 513 already fixes its code. An empty
         // municipality name is taken to mean that the pickup place is not informed, so its zero
         // code is not checked.
         const TRetirada& r = v.nfe.Retirada;
         return r.UF != "EX" && !r.xMun.empty() && !ValidarMunicipio(r.cMun);
     }},
    {"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada",
     [](V v) { return MunicipioForaDaUF(v.nfe.Retirada); }},
    {"515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
     [](V v) { return v.nfe.Entrega.UF == "EX" && v.nfe.Entrega.cMun != 9999999; }},
    {"278-Rejeição: Código Município do Local de Entrega: dígito inválido",
     [](V v) {
         // Same conditions as for the pickup place: rule 515 covers "EX", and an empty
         // municipality name switches the check off.
         const TEntrega& e = v.nfe.Entrega;
         return e.UF != "EX" && !e.xMun.empty() && !ValidarMunicipio(e.cMun);
     }},
    {"279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega",
     [](V v) { return MunicipioForaDaUF(v.nfe.Entrega); }},
    {"542-Rejeição: CNPJ do Transportador inválido",
     [](V v) {
         // The single document field holds either a CPF or a CNPJ, so the digit count chooses the
         // check: 14 digits or more are validated as a CNPJ. A blank field passes, since the
         // carrier is optional here.
         const std::string& documento = v.nfe.Transp.Transporta.CNPJCPF;
         return !EmBranco(documento) && Digitos(documento).size() >= 14 && !dfeutil::ValidarCNPJ(documento);
     }},
    {"543-Rejeição: CPF do Transportador inválido",
     [](V v) {
         // The counterpart of rule 542: up to 11 digits are validated as a CPF. The blank test
         // comes first because a blank field has 0 digits and would otherwise be sent to the CPF
         // check.
         const std::string& documento = v.nfe.Transp.Transporta.CNPJCPF;
         return !EmBranco(documento) && Digitos(documento).size() <= 11 && !dfeutil::ValidarCPF(documento);
     }},
    {"559-Rejeição: UF do Transportador não informada",
     [](V v) { return !EmBranco(v.nfe.Transp.Transporta.IE) && EmBranco(v.nfe.Transp.Transporta.UF); }},
    {"544-Rejeição: IE do Transportador inválida",
     [](V v) {
         // The registration is validated by the rules of the carrier's own state, so the result
         // depends on UF as well as IE. A missing state has its own message, rule 559.
         const TTransporta& t = v.nfe.Transp.Transporta;
         return !EmBranco(t.IE) && !dfeutil::ValidarIE(t.IE, t.UF);
     }},
};
// The build stops when a rule is added or dropped without updating this number, so a table entry
// cannot disappear unnoticed in an edit.
static_assert(std::size(cRegrasDoDocumento) == 34);

// The states where an NFC-e may not be delivered at home: none so far.
constexpr std::string_view cUFsSemEntregaADomicilio[] = {"XX"};

// clang-format off
const TRegra cRegrasDaNFCe[] = {
    {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada",
     [](V v) {
         // Dates count in days, so ten minutes is 10/1440 of a day. Agora already lies five
         // minutes after the start of the check: for a check started at 10:00 it is 10:05 and the
         // limit is 09:55, so a document issued at 09:54 is late and one issued at 09:56 is not.
         constexpr double cDezMinutos = 10.0 / (24 * 60);
         // Only the types sent for authorisation at once are held to the limit. An off-line NFC-e
         // is transmitted after it is issued, so its age does not count here.
         return v.nfe.Ide.dEmi.Value() < v.Agora.Value() - cDezMinutos &&
                Entre(v.nfe.Ide.tpEmis, {teNormal, teSCAN, teSVCAN, teSVCRS});
     }},
    {"705-Rejeição: NFC-e com data de entrada/saída", [](V v) { return !v.nfe.Ide.dSaiEnt.IsEmpty(); }},
    {"706-Rejeição: NFC-e para operação de entrada", [](V v) { return v.nfe.Ide.tpNF == TpcnTipoNFe::tnEntrada; }},
    {"707-NFC-e para operação interestadual ou com o exterior",
     [](V v) { return v.nfe.Ide.idDest != TpcnDestinoOperacao::doInterna; }},
    {"709-Rejeição: NFC-e com formato de DANFE inválido",
     [](V v) {
         // Exactly these two print formats are accepted for an NFC-e; rule 710 forbids the same
         // two for an NF-e, so a new NFC-e format has to be added in both places.
         return v.nfe.Ide.tpImp != TpcnTipoImpressao::tiNFCe && v.nfe.Ide.tpImp != TpcnTipoImpressao::tiMsgEletronica;
     }},
    {"712-Rejeição: NF-e com contingência off-line",
     [](V v) { return v.nfe.Ide.tpEmis == teOffLine && v.nfe.Emit.EnderEmit.UF == "SP"; }},
    {"782-Rejeição: NFC-e não é autorizada pelo SCAN", [](V v) { return v.nfe.Ide.tpEmis == teSCAN; }},
    {"783-Rejeição: NFC-e não é autorizada pela SVC", [](V v) { return Entre(v.nfe.Ide.tpEmis, {teSVCAN, teSVCRS}); }},
    {"715-Rejeição: Rejeição: NFC-e com finalidade inválida",
     [](V v) { return v.nfe.Ide.finNFe != TpcnFinalidadeNFe::fnNormal; }},
    {"716-Rejeição: NFC-e em operação não destinada a consumidor final",
     [](V v) { return v.nfe.Ide.indFinal == TpcnConsumidorFinal::cfNao; }},
    {"717-Rejeição: NFC-e em operação não presencial",
     [](V v) { return v.nfe.Ide.indPres != TpcnPresencaComprador::pcPresencial && !EntregaADomicilio(v); }},
    {"785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF",
     [](V v) {
         // The list needs at least one entry to compile, and "XX" equals no state's code, so the
         // rule stays silent for real states. Adding a state's two letters to the list is enough
         // to enforce it there.
         return EntregaADomicilio(v) && std::ranges::find(cUFsSemEntregaADomicilio, v.nfe.Emit.EnderEmit.UF) !=
                                            std::end(cUFsSemEntregaADomicilio);
     }},
    {"708-Rejeição: NFC-e não pode referenciar documento fiscal", [](V v) { return !v.nfe.Ide.NFref.Empty(); }},
    {"718-Rejeição: NFC-e não deve informar IE de Substituto Tributário", [](V v) { return !EmBranco(v.nfe.Emit.IEST); }},
    {"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário",
     [](V v) {
         // One street name is enough, in the delivery place or in the recipient's address; the
         // rule breaks only when both are blank.
         return EntregaADomicilio(v) && EmBranco(v.nfe.Entrega.xLgr) && EmBranco(v.nfe.Dest.EnderDest.xLgr);
     }},
    {"789-Rejeição: NFC-e para destinatário contribuinte de ICMS",
     [](V v) { return v.nfe.Dest.indIEDest != TpcnindIEDest::inNaoContribuinte; }},
    {"729-Rejeição: NFC-e com informação da IE do destinatário", [](V v) { return !EmBranco(v.nfe.Dest.IE); }},
    {"730-Rejeição: NFC-e com Inscrição Suframa", [](V v) { return !EmBranco(v.nfe.Dest.ISUF); }},
    {"753-Rejeição: NFC-e com Frete",
     [](V v) { return v.nfe.Transp.modFrete != TpcnModalidadeFrete::mfSemFrete && !EntregaADomicilio(v); }},
    {"754-Rejeição: NFC-e com dados do Transportador",
     [](V v) { return !EntregaADomicilio(v) && TransportadorInformado(v.nfe.Transp.Transporta); }},
    {"786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador",
     [](V v) {
         // Home delivery needs both the carrier's document and its name, so either one blank
         // breaks the rule. Without home delivery, rule 754 forbids the same group altogether.
         const TTransporta& t = v.nfe.Transp.Transporta;
         return EntregaADomicilio(v) && (EmBranco(t.CNPJCPF) || EmBranco(t.xNome));
     }},
    {"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte",
     [](V v) {
         // Amounts, rate and municipality count as informed only above zero, so a group left at
         // its zero defaults passes.
         const TretTransp& r = v.nfe.Transp.retTransp;
         return r.vServ > 0 || r.vBCRet > 0 || r.pICMSRet > 0 || r.vICMSRet > 0 || !EmBranco(r.CFOP) || r.cMunFG > 0;
     }},
    {"756-Rejeição: NFC-e com dados do veículo de Transporte",
     [](V v) { return VeiculoInformado(v.nfe.Transp.veicTransp); }},
    {"757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte",
     [](V v) { return !v.nfe.Transp.Reboque.Empty(); }},
    {"758-Rejeição: NFC-e com dados do Vagão de Transporte", [](V v) { return !EmBranco(v.nfe.Transp.vagao); }},
    {"759-Rejeição: NFC-e com dados da Balsa de Transporte", [](V v) { return !EmBranco(v.nfe.Transp.balsa); }},
    {"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)",
     [](V v) {
         // Either half of the billing group breaks the rule: an invoice with a number or a
         // positive amount, or a list with at least one instalment.
         const TFat& fat = v.nfe.Cobr.Fat;
         return !EmBranco(fat.nFat) || fat.vOrig > 0 || fat.vDesc > 0 || fat.vLiq > 0 || !v.nfe.Cobr.Dup.Empty();
     }},
    {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento", [](V v) { return v.nfe.pag.Empty(); }},
    {"762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)",
     [](V v) {
         // Any one of the three purchase fields is enough to break the rule.
         const TCompra& c = v.nfe.compra;
         return !EmBranco(c.xNEmp) || !EmBranco(c.xPed) || !EmBranco(c.xCont);
     }},
    {"763-Rejeição: NFC-e com dados de aquisição de Cana",
     [](V v) {
         // Checks the two header texts and both lists, so daily supplies or deductions without a
         // harvest name are caught too.
         const TCana& cana = v.nfe.cana;
         return !EmBranco(cana.safra) || !EmBranco(cana.ref) || !cana.fordia.Empty() || !cana.deduc.Empty();
     }},
};
// clang-format on

const TRegra cRegrasDaNFe[] = {
    {"504-Rejeição: Data de Entrada/Saída posterior ao permitido",
     [](V v) { return Dias(v.nfe.Ide.dSaiEnt, v.Agora) > 30.0; }},
    {"505-Rejeição: Data de Entrada/Saída anterior ao permitido",
     [](V v) { return !v.nfe.Ide.dSaiEnt.IsEmpty() && Dias(v.Agora, v.nfe.Ide.dSaiEnt) > 30.0; }},
    {"506-Rejeição: Data de Saída menor que a Data de Emissão",
     [](V v) { return !v.nfe.Ide.dSaiEnt.IsEmpty() && v.nfe.Ide.dSaiEnt < v.nfe.Ide.dEmi; }},
    {"710-Rejeição: NF-e com formato de DANFE inválido",
     [](V v) {
         // The reverse of rule 709: the two formats reserved for the NFC-e are refused and all
         // others pass.
         return v.nfe.Ide.tpImp == TpcnTipoImpressao::tiNFCe || v.nfe.Ide.tpImp == TpcnTipoImpressao::tiMsgEletronica;
     }},
    {"711-Rejeição: NF-e com contingência off-line", [](V v) { return v.nfe.Ide.tpEmis == teOffLine; }},
    {"254-Rejeição: NF-e complementar não possui NF referenciada",
     [](V v) { return v.nfe.Ide.finNFe == TpcnFinalidadeNFe::fnComplementar && v.nfe.Ide.NFref.Empty(); }},
    {"255-Rejeição: NF-e complementar possui mais de uma NF referenciada",
     [](V v) { return v.nfe.Ide.finNFe == TpcnFinalidadeNFe::fnComplementar && v.nfe.Ide.NFref.Count() > 1; }},
    {"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada",
     [](V v) {
         // ref is tested first, so the rule ends as not broken when there is no single reference.
         // An empty issuer in either kind of reference is skipped. The comparison is of the exact
         // text, so the same number with and without punctuation counts as different.
         const TNFrefCollectionItem* ref = ReferenciaDaComplementar(v);
         const std::string& emitente = v.nfe.Emit.CNPJCPF;
         return ref && ((!ref->RefNF.CNPJ.empty() && ref->RefNF.CNPJ != emitente) ||
                        (!ref->RefNFP.CNPJCPF.empty() && ref->RefNFP.CNPJCPF != emitente));
     }},
    {"678-Rejeição: NF referenciada com UF diferente da NF-e complementar",
     [](V v) {
         // A number above zero shows which kind of reference is filled, and only that kind has its
         // state compared. Without this test the unfilled kind, with its state code at its
         // default, would be reported as a different state.
         const TNFrefCollectionItem* ref = ReferenciaDaComplementar(v);
         const int uf = CodigoDaUF(v.nfe.Emit.EnderEmit.UF);
         return ref && ((ref->RefNF.nNF > 0 && ref->RefNF.cUF != uf) || (ref->RefNFP.nNF > 0 && ref->RefNFP.cUF != uf));
     }},
    {"321-Rejeição: NF-e devolução não possui NF referenciada",
     [](V v) { return v.nfe.Ide.finNFe == TpcnFinalidadeNFe::fnDevolucao && v.nfe.Ide.NFref.Empty(); }},
    {"794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio", [](V v) { return EntregaADomicilio(v); }},
    {"237-Rejeição: CPF do destinatário inválido",
     [](V v) {
         // No digits at all is accepted here, as a recipient may be identified in another way;
         // rule 721 demands the document for interstate operations. Numbers of 14 digits or more
         // are left to rule 208 in the common table.
         const std::string digitos = Digitos(v.nfe.Dest.CNPJCPF);
         return !digitos.empty() && digitos.size() <= 11 && !dfeutil::ValidarCPF(v.nfe.Dest.CNPJCPF);
     }},
    {"721-Rejeição: Operação interestadual deve informar CNPJ ou CPF",
     [](V v) { return v.nfe.Ide.idDest == TpcnDestinoOperacao::doInterestadual && EmBranco(v.nfe.Dest.CNPJCPF); }},
    {"723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final",
     [](V v) {
         // All three conditions must hold: an internal operation, a foreign identification present
         // and a buyer who is not a final consumer.
         return v.nfe.Ide.idDest == TpcnDestinoOperacao::doInterna && !EmBranco(v.nfe.Dest.idEstrangeiro) &&
                v.nfe.Ide.indFinal != TpcnConsumidorFinal::cfConsumidorFinal;
     }},
    {"724-Rejeição: NF-e sem o nome do destinatário", [](V v) { return EmBranco(v.nfe.Dest.xNome); }},
    {"726-Rejeição: NF-e sem a informação de endereço do destinatário",
     [](V v) { return EmBranco(v.nfe.Dest.EnderDest.xLgr); }},
    {"509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior",
     [](V v) { return v.nfe.Dest.EnderDest.UF == "EX" && v.nfe.Dest.EnderDest.cMun != 9999999; }},
    {"727-Rejeição: Operação com Exterior e UF diferente de EX",
     [](V v) { return v.nfe.Ide.idDest == TpcnDestinoOperacao::doExterior && v.nfe.Dest.EnderDest.UF != "EX"; }},
    {"771-Rejeição: Operação Interestadual e UF de destino com EX",
     [](V v) { return v.nfe.Ide.idDest == TpcnDestinoOperacao::doInterestadual && v.nfe.Dest.EnderDest.UF == "EX"; }},
    {"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial",
     [](V v) {
         // A buyer who is present may live in another state, so in-person sales are exempt. For
         // example, an SP issuer and an RJ recipient break the rule in an internal operation only
         // when the sale is not in person.
         return v.nfe.Ide.idDest == TpcnDestinoOperacao::doInterna &&
                v.nfe.Dest.EnderDest.UF != v.nfe.Emit.EnderEmit.UF &&
                v.nfe.Ide.indPres != TpcnPresencaComprador::pcPresencial;
     }},
    {"790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS",
     [](V v) {
         // A recipient abroad must be marked as a non-contributor; every other indicator value
         // breaks the rule, including the exempt one.
         return v.nfe.Ide.idDest == TpcnDestinoOperacao::doExterior &&
                v.nfe.Dest.indIEDest != TpcnindIEDest::inNaoContribuinte;
     }},
    {"768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento",
     [](V v) { return !v.Desde400() && !v.nfe.pag.Empty(); }},
    {"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento",
     [](V v) { return v.Desde400() && v.nfe.pag.Empty(); }},
};

// Applied after the general NF-e table and only from layout 4.00 on, so these messages follow the
// general ones.
const TRegra cRegrasDaNFe400[] = {
    {"864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
     "referenciada",
     [](V v) {
         // Concerns only in-person sales made outside the establishment; one reference of any kind
         // satisfies it.
         return v.nfe.Ide.indPres == TpcnPresencaComprador::pcPresencialForaEstabelecimento && v.nfe.Ide.NFref.Empty();
     }},
    {"868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados",
     [](V v) {
         // Limited to interstate operations; there, a vehicle with any field filled or a single
         // trailer is enough to break the rule.
         return v.nfe.Ide.idDest == TpcnDestinoOperacao::doInterestadual &&
                (VeiculoInformado(v.nfe.Transp.veicTransp) || !v.nfe.Transp.Reboque.Empty());
     }},
};

// The invoice rules of a normal or complementary NF-e of layout 4.00.
const TRegra cRegrasDaFatura[] = {
    {"895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
     [](V v) { return v.nfe.Cobr.Fat.vDesc > v.nfe.Cobr.Fat.vOrig; }},
    {"896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto",
     [](V v) {
         // The match must be exact, with no tolerance: an original value of 100.00 with a discount
         // of 10.00 requires a net value of 90.00. An invoice left at zero passes, since 0 = 0 -
         // 0.
         const TFat& fat = v.nfe.Cobr.Fat;
         return fat.vLiq != fat.vOrig - fat.vDesc;
     }},
};

// Goes through the instalments once, in list order, checking each one on the way and the total at
// the end. The same message can be added once per faulty instalment. With no instalments nothing
// is reported.
void VerificarParcelas(TVerificacao& v) {
    const TCobr& cobr = v.nfe.Cobr;
    // The time of day is dropped so that an instalment due on the day of issue is accepted;
    // against an issue time of 10:30, a due date at midnight of that day would count as earlier.
    const TDateTime emissao = v.nfe.Ide.dEmi.DateOnly();
    // Starting from the issue date gives the first instalment something to compare with. A first
    // instalment due before that date therefore gets both messages, 894 and 867.
    TDateTime vencimentoAnterior = emissao;
    Currency soma;
    for (const TDupCollectionItem& parcela : cobr.Dup) {
        soma += parcela.vDup;
        if (parcela.nDup.empty()) v.Adicionar("857-Rejeição: Número da parcela inválido ou não informado");
        if (parcela.dVenc < emissao)
            v.Adicionar("894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão");
        // Equal due dates are allowed; only a step backwards is reported.
        if (parcela.dVenc < vencimentoAnterior)
            v.Adicionar(
                "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento "
                "da parcela anterior");
        // The reference moves on even after a step backwards, so each instalment is compared with
        // its direct neighbour. With due days 10, 5 and 7, only the second is reported, because 7
        // is compared with 5.
        vencimentoAnterior = parcela.dVenc;
    }
    const TFat& fat = cobr.Fat;
    // The sum must cover the net value as stated and also as derived from original minus discount.
    // With 100.00, a discount of 10.00 and a net value of 90.00, instalments of 45.00 and 40.00
    // add up to 85.00 and are reported, while two of 45.00 pass. A net value of zero switches off
    // the first comparison only.
    if (!cobr.Dup.Empty() && ((fat.vLiq > 0 && fat.vLiq > soma) || soma < fat.vOrig - fat.vDesc))
        v.Adicionar("872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura");
}

// Picks the rule tables by model. The NFC-e and NF-e tables exclude each other, as several of
// their rules are opposites, and a document of neither model gets no rules from here.
void VerificarModelo(TVerificacao& v) {
    if (v.NFCe()) {
        Aplicar(v, cRegrasDaNFCe);
        return;
    }
    if (!v.NFe()) return;
    Aplicar(v, cRegrasDaNFe);
    // Before layout 4.00 the check ends here, so the invoice and instalment rules never run for
    // older NF-e documents.
    if (!v.Desde400()) return;
    Aplicar(v, cRegrasDaNFe400);
    const TpcnFinalidadeNFe finalidade = v.nfe.Ide.finNFe;
    // Any other purpose, a return for instance, skips the invoice and instalment rules but has
    // already been through the NF-e tables above.
    if (finalidade != TpcnFinalidadeNFe::fnNormal && finalidade != TpcnFinalidadeNFe::fnComplementar) return;
    Aplicar(v, cRegrasDaFatura);
    VerificarParcelas(v);
}

// The digit count decides the check for each entry: up to 11 is validated as a CPF, more than 11
// as a CNPJ. An entry with no digits therefore goes to the CPF check. The message does not say
// which entry failed, and several bad entries repeat it.
void VerificarAutorizados(TVerificacao& v) {
    for (const TautXMLCollectionItem& autorizado : v.nfe.autXML) {
        const std::size_t digitos = Digitos(autorizado.CNPJCPF).size();
        if (digitos <= 11 && !dfeutil::ValidarCPF(autorizado.CNPJCPF))
            v.Adicionar("325-Rejeição: CPF autorizado para download inválido");
        if (digitos > 11 && !dfeutil::ValidarCNPJ(autorizado.CNPJCPF))
            v.Adicionar("323-Rejeição: CNPJ autorizado para download inválido");
    }
}

}  // namespace
}  // namespace regras

// Builds the expected key from the model's fields and compares it with the stored one. The widths
// add up to 43: state 2, year 2, month 2, issuer 14, model 2, series 3, number 9, emission type 1
// and numeric code 8. Their order is that of the access key and must not change.
bool ValidarConcatChave(const TNFe& nfe) {
    const TDateParts emissao = nfe.Ide.dEmi.Decode();
    // The year keeps its last two digits, so 2024 gives "2024" and then "24". The issuer is padded
    // on the left to 14 digits, so an 11-digit CPF gets three zeros in front.
    const std::string esperada = IntToStrZero(nfe.Ide.cUF, 2) + IntToStrZero(emissao.year, 4).substr(2, 2) +
                                 IntToStrZero(emissao.month, 2) + PadLeft(OnlyNumber(nfe.Emit.CNPJCPF), 14, '0') +
                                 IntToStrZero(nfe.Ide.modelo, 2) + IntToStrZero(nfe.Ide.serie, 3) +
                                 IntToStrZero(nfe.Ide.nNF, 9) + TpEmisToStr(nfe.Ide.tpEmis) +
                                 IntToStrZero(nfe.Ide.cNF, 8);
    // Removing non-digits drops a letter prefix such as "NFe", and cutting at 43 leaves out the
    // check digit, which rule 253 covers. An empty or short Id yields fewer digits and so returns
    // false without an exception.
    return OnlyNumber(nfe.infNFe.ID).substr(0, 43) == esperada;
}

// Runs the groups one after another on a single TVerificacao, whose Erros text collects all
// messages. A broken rule does not stop the run, and the call order fixes the order of the
// messages: document, model, downloaders, then items, totals and payments.
std::string ValidarRegrasdeNegocios(const TNFe& nfe, const TContextoRegras& contexto) {
    // Agora is set once, 300 seconds after the start, so all date rules use the same moment. An
    // issue time up to five minutes ahead of the start therefore passes rule 703.
    regras::TVerificacao v{nfe, contexto, contexto.Inicio.AddSeconds(5 * 60), {}};
    regras::Aplicar(v, regras::cRegrasDoDocumento);
    regras::VerificarModelo(v);
    regras::VerificarAutorizados(v);
    regras::VerificarItensTotaisEPagamentos(v);
    // Callers can take an empty result as "no rule broken", so the heading must not be written
    // without messages.
    if (v.Erros.empty()) return {};
    // Each message already carries its own line end, so nothing is appended after them.
    return "Erro(s) nas Regras de negócios da nota: " + std::to_string(nfe.Ide.nNF) + "\r\n" + v.Erros;
}

}  // namespace zori
