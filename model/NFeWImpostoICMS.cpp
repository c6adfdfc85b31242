// The ICMS of an item: one inner group inside the item's ICMS element, chosen by the
// single-phase fuel codes, the emitter's regime and the item's CST or CSOSN.
//
// Every inner group is a table of field rows (layout ID, field, kind, lengths, occurrence
// and up to two conditions); one writer walks the chosen table. The fields themselves
// (their tag, alert description and value) are described once, in cCamposICMS.
#include <array>
#include <span>

#include "model/ConversaoImpostos.h"
#include "model/NFeW.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

// ---- The fields ----------------------------------------------------------------------------

// clang-format off
enum class Campo : std::uint8_t {
    // The position of a name here is its index in cCamposICMS. A new field must be inserted at the
    // same place in both lists, and Quantidade must stay last because it gives the size of that
    // table.
    orig, CST, CSOSN, modBC, pRedBC, cBenefRBC, vBC, pICMS, vICMSOp, pDif, vICMSDif, vICMS,
    vBCFCP, pFCP, vFCP, pFCPDif, vFCPDif, vFCPEfet, modBCST, pMVAST, pRedBCST, vBCST, pICMSST,
    vICMSST, vBCFCPST, pFCPST, vFCPST, pBCOp, UFST, vICMSDeson, motDesICMS, indDeduzDeson,
    vICMSSTDeson, motDesICMSST, vBCSTRet, pST, vICMSSubstituto, vICMSSTRet, vBCFCPSTRet,
    pFCPSTRet, vFCPSTRet, vBCSTDest, vICMSSTDest, pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet,
    qBCMono, adRemICMS, vICMSMono, qBCMonoReten, adRemICMSReten, vICMSMonoReten, pRedAdRem,
    motRedAdRem, vICMSMonoOp, vICMSMonoDif, qBCMonoRet, adRemICMSRet, vICMSMonoRet, pCredSN,
    vCredICMSSN,
    // The retained fields as the substitution group (ICMSST) describes them.
    vBCSTRetST, vBCFCPSTRetST, pFCPSTRetST, vFCPSTRetST,
    Quantidade
};
// clang-format on

struct TCampoICMS {
    // Repeats the position of the entry, so that CamposNaOrdem can compare the two while
    // compiling.
    Campo Id;
    std::string_view TAG;
    std::string_view Descricao;
    // Reads the value from an item when the row is written. A plain function pointer keeps the
    // table constexpr and free of any link to a particular invoice.
    TValorCampo (*Valor)(const TICMS&);
};

// The member is a template argument, so each decimal field gets a small function of its own that
// fits the pointer in TCampoICMS. Decimal<&I::vBC>, for instance, returns icms.vBC.
template <Currency TICMS::*Membro>
TValorCampo Decimal(const TICMS& icms) {
    return icms.*Membro;
}
template <std::string TICMS::*Membro>
TValorCampo Texto(const TICMS& icms) {
    return icms.*Membro;
}
// Enumerated fields are stored as enum values and need their code text, so each has a function
// that calls the matching conversion. motDesICMS and motDesICMSST share one conversion.
TValorCampo CodigoOrig(const TICMS& c) { return OrigToStr(c.orig); }
TValorCampo CodigoCST(const TICMS& c) { return CSTICMSToStr(c.CST); }
TValorCampo CodigoCSOSN(const TICMS& c) { return CSOSNIcmsToStr(c.CSOSN); }
TValorCampo CodigoModBC(const TICMS& c) { return modBCToStr(c.modBC); }
TValorCampo CodigoModBCST(const TICMS& c) { return modBCSTToStr(c.modBCST); }
TValorCampo CodigoMotDesICMS(const TICMS& c) { return motDesICMSToStr(c.motDesICMS); }
TValorCampo CodigoMotDesICMSST(const TICMS& c) { return motDesICMSToStr(c.motDesICMSST); }
TValorCampo CodigoIndDeduzDeson(const TICMS& c) { return TIndicadorExToStr(c.indDeduzDeson); }
TValorCampo CodigoMotRedAdRem(const TICMS& c) { return motRedAdRemToStr(c.motRedAdRem); }

using C = Campo;
using I = TICMS;
constexpr std::string_view cDescValorICMS = "Valor do ICMS";
constexpr std::string_view cDescBCFCP = "Valor da Base de Cálculo do FCP por Substituição Tributária";
constexpr std::string_view cDescFCPST = "Valor do FCP retido por Substituição Tributária";
constexpr std::string_view cDescPFCP = "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)";
constexpr std::string_view cDescVFCP = "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)";

// Layout IDs are kept out of this table because one field may have different IDs in different
// groups: vICMSDeson is N13a in ICMS40 and N27a in ICMS20. The four entries ending in ST read the
// same members as their namesakes and differ only in the description.
constexpr std::array<TCampoICMS, static_cast<std::size_t>(C::Quantidade)> cCamposICMS{{
    {C::orig, "orig", "Origem da mercadoria", CodigoOrig},
    {C::CST, "CST", "Código da situação tributária ", CodigoCST},
    {C::CSOSN, "CSOSN", "Código de Situação da Operação – Simples Nacional", CodigoCSOSN},
    {C::modBC, "modBC", "Modalidade de determinação da BC do ICMS", CodigoModBC},
    {C::pRedBC, "pRedBC", "Percentual da Redução de BC", Decimal<&I::pRedBC>},
    {C::cBenefRBC, "cBenefRBC", "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC.",
     Texto<&I::cBenefRBC>},
    {C::vBC, "vBC", "Valor da BC do ICMS", Decimal<&I::vBC>},
    {C::pICMS, "pICMS", "Alíquota do imposto", Decimal<&I::pICMS>},
    {C::vICMSOp, "vICMSOp", cDescValorICMS, Decimal<&I::vICMSOp>},
    {C::pDif, "pDif", "Percentual do diferimento", Decimal<&I::pDif>},
    {C::vICMSDif, "vICMSDif", cDescValorICMS, Decimal<&I::vICMSDif>},
    {C::vICMS, "vICMS", cDescValorICMS, Decimal<&I::vICMS>},
    {C::vBCFCP, "vBCFCP", "Valor da Base de Cálculo do FCP", Decimal<&I::vBCFCP>},
    {C::pFCP, "pFCP", cDescPFCP, Decimal<&I::pFCP>},
    {C::vFCP, "vFCP", cDescVFCP, Decimal<&I::vFCP>},
    {C::pFCPDif, "pFCPDif", "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
     Decimal<&I::pFCPDif>},
    {C::vFCPDif, "vFCPDif", "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido",
     Decimal<&I::vFCPDif>},
    {C::vFCPEfet, "vFCPEfet", "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
     Decimal<&I::vFCPEfet>},
    {C::modBCST, "modBCST", "Modalidade de determinação da BC do ICMS ST", CodigoModBCST},
    {C::pMVAST, "pMVAST", "Percentual da margem de valor Adicionado do ICMS ST", Decimal<&I::pMVAST>},
    {C::pRedBCST, "pRedBCST", "Percentual da Redução de BC do ICMS ST", Decimal<&I::pRedBCST>},
    {C::vBCST, "vBCST", "Valor da BC do ICMS ST", Decimal<&I::vBCST>},
    {C::pICMSST, "pICMSST", "Alíquota do imposto do ICMS ST", Decimal<&I::pICMSST>},
    {C::vICMSST, "vICMSST", "Valor do ICMS Substituição Tributaria", Decimal<&I::vICMSST>},
    {C::vBCFCPST, "vBCFCPST", cDescBCFCP, Decimal<&I::vBCFCPST>},
    {C::pFCPST, "pFCPST", "Percentual do FCP retido por Substituição Tributária", Decimal<&I::pFCPST>},
    {C::vFCPST, "vFCPST", cDescFCPST, Decimal<&I::vFCPST>},
    {C::pBCOp, "pBCOp", "Percentual da BC operação própria", Decimal<&I::pBCOp>},
    {C::UFST, "UFST", "UF para qual é devido o ICMS ST", Texto<&I::UFST>},
    {C::vICMSDeson, "vICMSDeson", "Valor do ICMS Desoneração", Decimal<&I::vICMSDeson>},
    {C::motDesICMS, "motDesICMS", "Motivo da desoneração do ICMS", CodigoMotDesICMS},
    {C::indDeduzDeson, "indDeduzDeson", "", CodigoIndDeduzDeson},
    {C::vICMSSTDeson, "vICMSSTDeson", "Valor do ICMS- ST desonerado", Decimal<&I::vICMSSTDeson>},
    {C::motDesICMSST, "motDesICMSST", "Motivo da desoneração do ICMS- ST", CodigoMotDesICMSST},
    {C::vBCSTRet, "vBCSTRet", "Valor da BC do ICMS ST Retido", Decimal<&I::vBCSTRet>},
    {C::pST, "pST", "Alíquota suportada pelo Consumidor Final", Decimal<&I::pST>},
    {C::vICMSSubstituto, "vICMSSubstituto", "Valor do ICMS Substituto", Decimal<&I::vICMSSubstituto>},
    {C::vICMSSTRet, "vICMSSTRet", "Valor do ICMS Substituição Tributaria Retido", Decimal<&I::vICMSSTRet>},
    {C::vBCFCPSTRet, "vBCFCPSTRet", cDescBCFCP, Decimal<&I::vBCFCPSTRet>},
    {C::pFCPSTRet, "pFCPSTRet", "Percentual do FCP retido anteriormente por Substituição Tributária",
     Decimal<&I::pFCPSTRet>},
    {C::vFCPSTRet, "vFCPSTRet", cDescFCPST, Decimal<&I::vFCPSTRet>},
    {C::vBCSTDest, "vBCSTDest", "BC do ICMS ST da UF de destino", Decimal<&I::vBCSTDest>},
    {C::vICMSSTDest, "vICMSSTDest", "Valor do ICMS Substituição Tributaria da UF de Destino", Decimal<&I::vICMSSTDest>},
    {C::pRedBCEfet, "pRedBCEfet", "Percentual de redução da base de cálculo efetiva", Decimal<&I::pRedBCEfet>},
    {C::vBCEfet, "vBCEfet", "Valor da base de cálculo efetiva", Decimal<&I::vBCEfet>},
    {C::pICMSEfet, "pICMSEfet", "Alíquota do ICMS efetiva", Decimal<&I::pICMSEfet>},
    {C::vICMSEfet, "vICMSEfet", "Valor do ICMS efetivo", Decimal<&I::vICMSEfet>},
    {C::qBCMono, "qBCMono", "Quantidade tributada", Decimal<&I::qBCMono>},
    {C::adRemICMS, "adRemICMS", "Alíquota ad rem do imposto", Decimal<&I::adRemICMS>},
    {C::vICMSMono, "vICMSMono", "Valor do ICMS próprio", Decimal<&I::vICMSMono>},
    {C::qBCMonoReten, "qBCMonoReten", "Quantidade tributada sujeita a retenção", Decimal<&I::qBCMonoReten>},
    {C::adRemICMSReten, "adRemICMSReten", "Alíquota ad rem do imposto com retenção ", Decimal<&I::adRemICMSReten>},
    {C::vICMSMonoReten, "vICMSMonoReten", "Valor do ICMS com retenção", Decimal<&I::vICMSMonoReten>},
    {C::pRedAdRem, "pRedAdRem", "Percentual de redução do valor da alíquota adrem do ICMS", Decimal<&I::pRedAdRem>},
    {C::motRedAdRem, "motRedAdRem", "Motivo da redução do adrem", CodigoMotRedAdRem},
    {C::vICMSMonoOp, "vICMSMonoOp", "Valor do ICMS da operação", Decimal<&I::vICMSMonoOp>},
    {C::vICMSMonoDif, "vICMSMonoDif", "Valor do ICMS diferido", Decimal<&I::vICMSMonoDif>},
    {C::qBCMonoRet, "qBCMonoRet", "Quantidade tributada retida anteriormente", Decimal<&I::qBCMonoRet>},
    {C::adRemICMSRet, "adRemICMSRet", "Alíquota ad rem do imposto retido anteriormente", Decimal<&I::adRemICMSRet>},
    {C::vICMSMonoRet, "vICMSMonoRet", "Valor do ICMS retido anteriormente", Decimal<&I::vICMSMonoRet>},
    {C::pCredSN, "pCredSN", "Alíquota aplicável de cálculo do crédito (Simples Nacional).", Decimal<&I::pCredSN>},
    {C::vCredICMSSN, "vCredICMSSN",
     "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)",
     Decimal<&I::vCredICMSSN>},
    {C::vBCSTRetST, "vBCSTRet", "BC do ICMS ST retido", Decimal<&I::vBCSTRet>},
    {C::vBCFCPSTRetST, "vBCFCPSTRet", "Valor da Base de Cálculo do FCP", Decimal<&I::vBCFCPSTRet>},
    {C::pFCPSTRetST, "pFCPSTRet", cDescPFCP, Decimal<&I::pFCPSTRet>},
    {C::vFCPSTRetST, "vFCPSTRet", cDescVFCP, Decimal<&I::vFCPSTRet>},
}};

// Runs at compile time. If an entry is left out, the later ones move up and the free slot at the
// end is filled with Id zero, which is orig, so the comparison fails at some index.
constexpr bool CamposNaOrdem() {
    for (std::size_t i = 0; i < cCamposICMS.size(); ++i)
        if (static_cast<std::size_t>(cCamposICMS[i].Id) != i) return false;
    return true;
}
// GerarCampoICMS uses a Campo directly as an index. Without this check, a misplaced entry would
// write one field's value under the tag of another.
static_assert(CamposNaOrdem(), "cCamposICMS is indexed by Campo");

// ---- The rows ------------------------------------------------------------------------------

// How a row is typed: text or code, two or four decimals, or the document's rate format
// (four decimals and 7 characters from 3.10, two and 5 before).
enum class Tipo : std::uint8_t { Str, De2, De4, Taxa };
// Occurrence: always, only when filled, forced by option 938, or the origin rule of the
// simplified regime (optional for 102, 103, 300, 400 and 900).
enum class Ocorr : std::uint8_t { Um, Zero, Rej938, OrigSN };

// clang-format off
enum class Cond : std::uint8_t {
    // Some conditions include their own version test and others do not. FCP, FCP00, FCPST, FCPDif
    // and STDeson hold only from 4.00, while Deson, Retido, FCPSTRetido and Efetivo look at no
    // version, so the rows or blocks using them add one where the layout requires it.
    Sempre, Desde200, Abaixo200, Desde300, Desde310, Abaixo310, Desde400,
    FCP, FCP00, FCPST, FCPDif, Deson, STDeson, VICMSPositivo, Retido, FCPSTRetido, Efetivo,
    Partilha, Proprio, ST, RedAdRem, ModBCInformado, CredSN, SoCST10, SoCST90, SoPart, SoSN201
};
// clang-format on

struct TLinhaICMS {
    std::string_view ID;
    Campo Campo_;
    Tipo Tipo_;
    int Min;
    // Not used for a Taxa row, where the document's own maximum replaces it. The 7 in those rows
    // has no effect of its own.
    int Max;
    Ocorr Ocorrencia;
    // Both conditions must hold. The default holds for every document, so a row without conditions
    // is written whenever its block is.
    Cond Cond1 = Cond::Sempre;
    Cond Cond2 = Cond::Sempre;
};

using L = TLinhaICMS;
using K = Tipo;
using O = Ocorr;
using D = Cond;

// Runs of rows that several groups share.
constexpr L cProprioComReducao[] = {
    {"N13", C::modBC, K::Str, 1, 1, O::Um},  {"N14", C::pRedBC, K::Taxa, 1, 7, O::Um},
    {"N15", C::vBC, K::De2, 1, 15, O::Um},   {"N16", C::pICMS, K::Taxa, 1, 7, O::Um},
    {"N17", C::vICMS, K::De2, 1, 15, O::Um},
};
// The own tax of ICMS90 and ICMSSN900, written when its values say so.
constexpr L cProprioOpcional[] = {
    {"N13", C::modBC, K::Str, 1, 1, O::Um},     {"N15", C::vBC, K::De2, 1, 15, O::Um},
    {"N14", C::pRedBC, K::Taxa, 1, 7, O::Zero}, {"N16", C::pICMS, K::Taxa, 1, 7, O::Um},
    {"N17", C::vICMS, K::De2, 1, 15, O::Um},
};
// The three rows share one condition and appear together. With pFCP at 2 and the other two at
// zero, all three are written, the zeros included.
constexpr L cFCP[] = {
    {"N17a", C::vBCFCP, K::De2, 1, 15, O::Um, D::FCP},
    {"N17b", C::pFCP, K::Taxa, 1, 7, O::Um, D::FCP},
    {"N17c", C::vFCP, K::De2, 1, 15, O::Um, D::FCP},
};
// These rows are unconditional, so ICMS10, ICMS30 and ICMS70 write them even at zero. ICMSSN900
// puts the ST condition on the block instead.
constexpr L cST[] = {
    {"N18", C::modBCST, K::Str, 1, 1, O::Um},     {"N19", C::pMVAST, K::Taxa, 1, 7, O::Zero},
    {"N20", C::pRedBCST, K::Taxa, 1, 7, O::Zero}, {"N21", C::vBCST, K::De2, 1, 15, O::Um},
    {"N22", C::pICMSST, K::Taxa, 1, 7, O::Um},    {"N23", C::vICMSST, K::De2, 1, 15, O::Um},
};
constexpr L cFCPST[] = {
    {"N23a", C::vBCFCPST, K::De2, 1, 15, O::Um, D::FCPST},
    {"N23b", C::pFCPST, K::Taxa, 1, 7, O::Um, D::FCPST},
    {"N23d", C::vFCPST, K::De2, 1, 15, O::Um, D::FCPST},
};
// The first two rows do not test the version, so the block that uses them must: ICMS70 admits them
// from 3.00, and ICMS20, ICMS30 and ICMS90 from 3.10.
constexpr L cDesoneracao[] = {
    {"N27a", C::vICMSDeson, K::De2, 1, 15, O::Um, D::Deson},
    {"N28", C::motDesICMS, K::Str, 1, 2, O::Um, D::Deson},
    {"N28b", C::indDeduzDeson, K::Str, 1, 1, O::Zero, D::Deson, D::Desde400},
};
constexpr L cDesoneracaoST[] = {
    {"N33a", C::vICMSSTDeson, K::De2, 1, 15, O::Um, D::STDeson},
    {"N33b", C::motDesICMSST, K::Str, 1, 2, O::Um, D::STDeson},
};
// pBCOp stands before UFST although its ID is the higher one. The order of the rows is the order
// of the elements, and the IDs play no part in it.
constexpr L cPartilha[] = {
    {"N25", C::pBCOp, K::Taxa, 1, 7, O::Um, D::Partilha},
    {"N24", C::UFST, K::Str, 2, 2, O::Um, D::Partilha},
};
// The IDs are labels and not keys: N27a stands here for vBCFCPSTRet and in cDesoneracao for
// vICMSDeson.
constexpr L cFCPSTRetido[] = {
    {"N27a", C::vBCFCPSTRet, K::De2, 1, 15, O::Um, D::FCPSTRetido},
    {"N27b", C::pFCPSTRet, K::Taxa, 1, 7, O::Um, D::FCPSTRetido},
    {"N27d", C::vFCPSTRet, K::De2, 1, 15, O::Um, D::FCPSTRetido},
};
// The four fields come as a block. One positive value brings in the others, and so does option
// 906, which then writes them even when they are all zero.
constexpr L cEfetivo[] = {
    {"N34", C::pRedBCEfet, K::Taxa, 1, 7, O::Um, D::Efetivo},
    {"N35", C::vBCEfet, K::De2, 1, 15, O::Um, D::Efetivo},
    {"N36", C::pICMSEfet, K::Taxa, 1, 7, O::Um, D::Efetivo},
    {"N37", C::vICMSEfet, K::De2, 1, 15, O::Um, D::Efetivo},
};
// Without conditions here, ICMSSN101 writes the credit even at zero. ICMSSN900 asks for a positive
// pCredSN first, and the shared 201 group asks for CSOSN 201.
constexpr L cCredito[] = {
    {"N29", C::pCredSN, K::Taxa, 1, 7, O::Um},
    {"N30", C::vCredICMSSN, K::De2, 1, 15, O::Um},
};

// The fields that open each normal-regime and single-phase group are kept apart from the group
// tables, so a group without rows of its own still gets its origin and CST.
constexpr L cCabecalhoNormal[] = {
    {"N11", C::orig, K::Str, 1, 1, O::Um},
    {"N12", C::CST, K::Str, 2, 2, O::Um},
};
constexpr L cCabecalhoSimples[] = {
    {"N11", C::orig, K::Str, 1, 1, O::OrigSN},
    {"N12a", C::CSOSN, K::Str, 3, 3, O::Um},
};

// The quantity may be missing when it is not filled, but the rate and the value are always
// written. ICMS15 starts with the same three rows, so a change here affects both groups.
constexpr L cICMS02[] = {
    {"N15", C::qBCMono, K::De4, 1, 15, O::Zero},
    {"N15", C::adRemICMS, K::De4, 1, 5, O::Um},
    {"N17", C::vICMSMono, K::De2, 1, 15, O::Um},
};
// The reduction and its motive share a condition: with pRedAdRem at zero neither is written, even
// if a motive is set.
constexpr L cICMS15Retencao[] = {
    {"N15", C::qBCMonoReten, K::De4, 1, 15, O::Zero},           {"N15", C::adRemICMSReten, K::De4, 1, 5, O::Um},
    {"N17", C::vICMSMonoReten, K::De2, 1, 15, O::Um},           {"N17", C::pRedAdRem, K::De2, 1, 5, O::Um, D::RedAdRem},
    {"N33b", C::motRedAdRem, K::Str, 1, 1, O::Um, D::RedAdRem},
};
// Each row is optional by itself, so an unfilled value drops out without affecting its neighbours.
// pDif has four decimals here, while ICMS51 writes the same field in the document's rate format.
constexpr L cICMS53[] = {
    {"N15", C::qBCMono, K::De4, 1, 15, O::Zero},      {"N15", C::adRemICMS, K::De4, 1, 5, O::Zero},
    {"N17", C::vICMSMonoOp, K::De2, 1, 15, O::Zero},  {"N17", C::pDif, K::De4, 1, 15, O::Zero},
    {"N17", C::vICMSMonoDif, K::De2, 1, 15, O::Zero}, {"N17", C::vICMSMono, K::De2, 1, 15, O::Zero},
};
constexpr L cICMS61[] = {
    {"N15", C::qBCMonoRet, K::De4, 1, 15, O::Zero},
    {"N15", C::adRemICMSRet, K::De4, 1, 5, O::Um},
    {"N17", C::vICMSMonoRet, K::De2, 1, 15, O::Um},
};
// This group has no row for vBCFCP, so its FCP condition ignores that base. With only vBCFCP
// filled, neither pFCP nor vFCP is written.
constexpr L cICMS00[] = {
    {"N13", C::modBC, K::Str, 1, 1, O::Um},
    {"N15", C::vBC, K::De2, 1, 15, O::Um},
    {"N16", C::pICMS, K::Taxa, 1, 7, O::Um},
    {"N17", C::vICMS, K::De2, 1, 15, O::Um},
    {"N17b", C::pFCP, K::Taxa, 1, 7, O::Um, D::FCP00},
    {"N17c", C::vFCP, K::De2, 1, 15, O::Um, D::FCP00},
};
// The own tax of ICMS10 and of the sharing group of a 10 (ICMSPart), which adds pRedBC.
constexpr L cProprio10[] = {
    {"N13", C::modBC, K::Str, 1, 1, O::Um},
    {"N15", C::vBC, K::De2, 1, 15, O::Um},
    {"N14", C::pRedBC, K::De2, 1, 5, O::Zero, D::SoPart},
    {"N16", C::pICMS, K::Taxa, 1, 7, O::Um},
    {"N17", C::vICMS, K::De2, 1, 15, O::Um},
};
// Two sets of rows exclude each other by version. At 4.00 with vICMSDeson 50, the relief value,
// its motive and the deduction indicator apply. At 3.00 with vICMS 50, vICMS and the motive apply.
// That is why motDesICMS has two rows, with different IDs and lengths.
constexpr L cICMS40[] = {
    {"N13a", C::vICMSDeson, K::De2, 1, 15, O::Um, D::Desde310, D::Deson},
    {"N13b", C::motDesICMS, K::Str, 1, 2, O::Um, D::Desde310, D::Deson},
    {"N13c", C::indDeduzDeson, K::Str, 1, 1, O::Zero, D::Desde400, D::Deson},
    {"N17", C::vICMS, K::De2, 1, 15, O::Zero, D::Abaixo310},
    {"N28", C::motDesICMS, K::Str, 1, 1, O::Zero, D::Abaixo310, D::VICMSPositivo},
};
// Apart from modBC and cBenefRBC the rows are mandatory, so an item without deferral still writes
// pDif and vICMSDif as zeros. modBC is skipped when it was not informed, since dbiNenhum marks no
// choice.
constexpr L cICMS51[] = {
    {"N13", C::modBC, K::Str, 1, 1, O::Um, D::ModBCInformado},
    {"N14", C::pRedBC, K::Taxa, 1, 7, O::Um},
    {"N14a", C::cBenefRBC, K::Str, 8, 10, O::Zero},
    {"N15", C::vBC, K::De2, 1, 15, O::Um},
    {"N16", C::pICMS, K::Taxa, 1, 7, O::Um},
    {"N16a", C::vICMSOp, K::De2, 1, 15, O::Um},
    {"N16b", C::pDif, K::Taxa, 1, 7, O::Um},
    {"N16c", C::vICMSDif, K::De2, 1, 15, O::Um},
    {"N17", C::vICMS, K::De2, 1, 15, O::Um},
};
constexpr L cFCPDiferido[] = {
    {"N17d", C::pFCPDif, K::Taxa, 1, 7, O::Um, D::FCPDif},
    {"N17e", C::vFCPDif, K::De2, 1, 15, O::Um, D::FCPDif},
    {"N17f", C::vFCPEfet, K::De2, 1, 15, O::Zero, D::FCPDif},
};
// At 1.00 the first two rows apply. At 3.10 with retained values, vBCSTRet and vICMSSTRet do, and
// at 4.00 pST and vICMSSubstituto are added between them. Option 938 makes Retido hold as well, so
// it brings in the whole retained set with zeros.
constexpr L cICMS60[] = {
    {"N21", C::vBCST, K::De2, 1, 15, O::Um, D::Abaixo200},
    {"N23", C::vICMSST, K::De2, 1, 15, O::Um, D::Abaixo200},
    {"N26", C::vBCSTRet, K::De2, 1, 15, O::Um, D::Desde200, D::Retido},
    {"N26a", C::pST, K::Taxa, 1, 7, O::Um, D::Desde400, D::Retido},
    {"N26b", C::vICMSSubstituto, K::De2, 1, 15, O::Rej938, D::Desde400, D::Retido},
    {"N27", C::vICMSSTRet, K::De2, 1, 15, O::Um, D::Desde200, D::Retido},
};
// ICMS90 and the sharing group of a 90 write FCP, ST and FCP-ST as optional fields, and
// pMVAST with two decimals always.
constexpr L cICMS90[] = {
    {"N17a", C::vBCFCP, K::De2, 1, 15, O::Zero, D::SoCST90, D::FCP},
    {"N17b", C::pFCP, K::Taxa, 1, 7, O::Zero, D::SoCST90, D::FCP},
    {"N17c", C::vFCP, K::De2, 1, 15, O::Zero, D::SoCST90, D::FCP},
    {"N18", C::modBCST, K::Str, 1, 1, O::Um, D::ST},
    {"N19", C::pMVAST, K::De2, 1, 5, O::Zero, D::ST},
    {"N20", C::pRedBCST, K::Taxa, 1, 7, O::Zero, D::ST},
    {"N21", C::vBCST, K::De2, 1, 15, O::Um, D::ST},
    {"N22", C::pICMSST, K::Taxa, 1, 7, O::Um, D::ST},
    {"N23", C::vICMSST, K::De2, 1, 15, O::Um, D::ST},
    {"N23a", C::vBCFCPST, K::De2, 1, 15, O::Zero, D::FCPST},
    {"N23b", C::pFCPST, K::Taxa, 1, 7, O::Zero, D::FCPST},
    {"N23d", C::vFCPST, K::De2, 1, 15, O::Zero, D::FCPST},
};
// The retained base and value are mandatory here and do not depend on Retido, so they are written
// even at zero, as are the two destination values at the end.
constexpr L cICMSST[] = {
    {"N26", C::vBCSTRetST, K::De2, 1, 15, O::Um},
    {"N26a", C::pST, K::Taxa, 1, 7, O::Rej938, D::Desde400},
    {"N26b", C::vICMSSubstituto, K::De2, 1, 15, O::Rej938, D::Desde400},
    {"N27", C::vICMSSTRet, K::De2, 1, 15, O::Um},
    {"N27a", C::vBCFCPSTRetST, K::De2, 1, 15, O::Zero, D::FCPSTRetido},
    {"N27b", C::pFCPSTRetST, K::Taxa, 1, 7, O::Zero, D::FCPSTRetido},
    {"N27c", C::vFCPSTRetST, K::De2, 1, 15, O::Zero, D::FCPSTRetido},
    {"N31", C::vBCSTDest, K::De2, 1, 15, O::Um},
    {"N32", C::vICMSSTDest, K::De2, 1, 15, O::Um},
};
// The retained rows match those of ICMS60, but without the pair for layouts below 2.00 and without
// a 2.00 test on the base and the value.
constexpr L cICMSSN500[] = {
    {"N26", C::vBCSTRet, K::De2, 1, 15, O::Um, D::Retido},
    {"N26.1", C::pST, K::Taxa, 1, 7, O::Um, D::Retido, D::Desde400},
    {"N26b", C::vICMSSubstituto, K::De2, 1, 15, O::Rej938, D::Retido, D::Desde400},
    {"N27", C::vICMSSTRet, K::De2, 1, 15, O::Um, D::Retido},
};

// ---- The groups ----------------------------------------------------------------------------

// A run of rows as one group uses it, with up to two conditions of its own on top of the
// rows' conditions.
struct TBlocoICMS {
    // The span only points at the rows and does not own them. That works because the runs are
    // constants that live as long as the program.
    std::span<const TLinhaICMS> Linhas;
    // Lets a group restrict a shared run without copying it: cPartilha carries its own Partilha
    // condition, and ICMS10 and ICMS90 add SoPart so that only the sharing groups use it.
    Cond Cond1 = Cond::Sempre;
    Cond Cond2 = Cond::Sempre;
};
using B = TBlocoICMS;

constexpr B cGrupoICMS02[] = {{cICMS02}};
// Own tax first and retention second, because the blocks are written in the order listed.
constexpr B cGrupoICMS15[] = {{cICMS02}, {cICMS15Retencao}};
constexpr B cGrupoICMS53[] = {{cICMS53}};
constexpr B cGrupoICMS61[] = {{cICMS61}};
constexpr B cGrupoICMS00[] = {{cICMS00}};
// ICMS10 and the sharing group of a 10 (ICMSPart).
constexpr B cGrupoICMS10[] = {{cProprio10}, {cFCP, D::SoCST10},     {cST},
                              {cFCPST},     {cPartilha, D::SoPart}, {cDesoneracaoST, D::SoCST10}};
constexpr B cGrupoICMS20[] = {{cProprioComReducao}, {cFCP}, {cDesoneracao, D::Desde310}};
constexpr B cGrupoICMS30[] = {{cST}, {cFCPST}, {cDesoneracao, D::Desde310}};
// CST 40, 41 and 50 all lead here and share the element name ICMS40. The CST field in the header
// tells them apart.
constexpr B cGrupoICMS40[] = {{cICMS40}};
// The deferred FCP has its own condition, separate from that of the ordinary FCP, so either run
// can appear without the other.
constexpr B cGrupoICMS51[] = {{cICMS51}, {cFCP}, {cFCPDiferido}};
// Below 2.00 only the substitution values; from 4.00 also the retained FCP and the effective
// tax, which do not depend on the retained block.
constexpr B cGrupoICMS60[] = {{cICMS60}, {cFCPSTRetido, D::Desde400}, {cEfetivo, D::Desde400}};
constexpr B cGrupoICMS70[] = {{cProprioComReducao},        {cFCP},          {cST}, {cFCPST},
                              {cDesoneracao, D::Desde300}, {cDesoneracaoST}};
// ICMS90 and the sharing group of a 90 (ICMSPart).
constexpr B cGrupoICMS90[] = {{cProprioOpcional, D::Proprio},
                              {cICMS90},
                              {cDesoneracao, D::SoCST90, D::Desde310},
                              {cPartilha, D::SoPart},
                              {cDesoneracaoST, D::SoCST90}};
// Unlike ICMS60 and ICMSSN500, this group puts no version test on the effective tax. It depends on
// the values and option 906 alone.
constexpr B cGrupoICMSST[] = {{cICMSST}, {cEfetivo}};

constexpr B cGrupoICMSSN101[] = {{cCredito}};
// ICMSSN201, and without the credit ICMSSN202.
constexpr B cGrupoICMSSN201[] = {{cST}, {cFCPST}, {cCredito, D::SoSN201}};
// The three blocks are judged separately: the effective tax can be written while the retained rows
// are skipped, and the other way round.
constexpr B cGrupoICMSSN500[] = {{cICMSSN500}, {cFCPSTRetido, D::Desde400}, {cEfetivo, D::Desde400}};
constexpr B cGrupoICMSSN900[] = {{cProprioOpcional, D::Proprio}, {cST, D::ST}, {cFCPST}, {cCredito, D::CredSN}};

// The normal-regime and single-phase groups by CST: the suffix of the group's name and its
// rows after orig and CST. A member without a row writes a nested "ICMS" with those two.
struct TGrupoCST {
    TpcnCSTIcms CST;
    std::string_view Sufixo;
    // Empty for 80 and 81, whose elements therefore contain the origin and the CST alone.
    std::span<const TBlocoICMS> Blocos;
};
// clang-format off
constexpr TGrupoCST cGruposCST[] = {
    {TpcnCSTIcms::cst00, "00", cGrupoICMS00},       {TpcnCSTIcms::cst10, "10", cGrupoICMS10},
    {TpcnCSTIcms::cst20, "20", cGrupoICMS20},       {TpcnCSTIcms::cst30, "30", cGrupoICMS30},
    {TpcnCSTIcms::cst40, "40", cGrupoICMS40},       {TpcnCSTIcms::cst41, "40", cGrupoICMS40},
    {TpcnCSTIcms::cst50, "40", cGrupoICMS40},       {TpcnCSTIcms::cst51, "51", cGrupoICMS51},
    {TpcnCSTIcms::cst60, "60", cGrupoICMS60},       {TpcnCSTIcms::cst70, "70", cGrupoICMS70},
    {TpcnCSTIcms::cst80, "80", {}},                 {TpcnCSTIcms::cst81, "81", {}},
    {TpcnCSTIcms::cst90, "90", cGrupoICMS90},       {TpcnCSTIcms::cstPart10, "Part", cGrupoICMS10},
    {TpcnCSTIcms::cstPart90, "Part", cGrupoICMS90}, {TpcnCSTIcms::cstRep41, "ST", cGrupoICMSST},
    {TpcnCSTIcms::cstRep60, "ST", cGrupoICMSST},    {TpcnCSTIcms::cst02, "02", cGrupoICMS02},
    {TpcnCSTIcms::cst15, "15", cGrupoICMS15},       {TpcnCSTIcms::cst53, "53", cGrupoICMS53},
    {TpcnCSTIcms::cst61, "61", cGrupoICMS61},
};
// clang-format on

// The simplified-regime groups by CSOSN (the name and ID come from the CSOSN's codes).
struct TGrupoCSOSN {
    TpcnCSOSNIcms CSOSN;
    std::span<const TBlocoICMS> Blocos;
};
// A CSOSN that is not listed, such as 102 or 400, is still valid: BlocosCSOSN returns no blocks
// for it and the group holds only the header fields. 201, 202 and 203 share one entry list, in
// which the credit block tests for 201.
constexpr TGrupoCSOSN cGruposCSOSN[] = {
    {TpcnCSOSNIcms::csosn101, cGrupoICMSSN101}, {TpcnCSOSNIcms::csosn201, cGrupoICMSSN201},
    {TpcnCSOSNIcms::csosn202, cGrupoICMSSN201}, {TpcnCSOSNIcms::csosn203, cGrupoICMSSN201},
    {TpcnCSOSNIcms::csosn500, cGrupoICMSSN500}, {TpcnCSOSNIcms::csosn900, cGrupoICMSSN900},
};

// The headers are wrapped as blocks so that GerarCamposICMS can write them in the same way as the
// rest of the group.
constexpr B cCabecalhoCST[] = {{cCabecalhoNormal}};
constexpr B cCabecalhoCSOSN[] = {{cCabecalhoSimples}};

// These codes are tested before the regime, so an emitter in the simplified regime selling an item
// with CST 61 gets ICMS61 and no ICMSSN group.
bool Monofasico(TpcnCSTIcms CST) {
    return CST == TpcnCSTIcms::cst02 || CST == TpcnCSTIcms::cst15 || CST == TpcnCSTIcms::cst53 ||
           CST == TpcnCSTIcms::cst61;
}

bool RegimeSimples(TpcnCRT CRT) { return CRT == TpcnCRT::crtSimplesNacional || CRT == TpcnCRT::crtMEI; }

// The name suffix of a normal-regime group; the substitution group of a 60 keeps its old
// name below layout 4.00.
std::string_view BuscaTag(TpcnCSTIcms CST, double versao) {
    // Only the name changes here. BlocosCST does not look at the version, so the element called
    // ICMS60 still receives the rows of the substitution group.
    if (CST == TpcnCSTIcms::cstRep60 && versao < 4.0) return "60";
    for (const TGrupoCST& grupo : cGruposCST)
        if (grupo.CST == CST) return grupo.Sufixo;
    return "";
}

// An unlisted CST yields an empty span, over which the writer loops zero times, so callers need no
// special case.
std::span<const TBlocoICMS> BlocosCST(TpcnCSTIcms CST) {
    for (const TGrupoCST& grupo : cGruposCST)
        if (grupo.CST == CST) return grupo.Blocos;
    return {};
}

std::span<const TBlocoICMS> BlocosCSOSN(TpcnCSOSNIcms CSOSN) {
    for (const TGrupoCSOSN& grupo : cGruposCSOSN)
        if (grupo.CSOSN == CSOSN) return grupo.Blocos;
    return {};
}

// Returns a number rather than a bool because the result is used directly as an occurrence: 1
// makes the field mandatory, 0 leaves it optional. With fgtSomenteProducao, a document for the
// test environment gets 0.
int RegraForcarTag(TForcarGeracaoTag opcao, TpcnTipoAmbiente tpAmb) {
    switch (opcao) {
        case TForcarGeracaoTag::fgtSempre: return 1;
        case TForcarGeracaoTag::fgtSomenteProducao: return tpAmb == TpcnTipoAmbiente::taProducao ? 1 : 0;
        case TForcarGeracaoTag::fgtSomenteHomologacao: return tpAmb == TpcnTipoAmbiente::taHomologacao ? 1 : 0;
        case TForcarGeracaoTag::fgtNunca: return 0;
    }
    return 0;
}

// What the conditions of the rows are evaluated against.
struct TContextoICMS {
    // Held by reference, so the context must not outlive the item it was built from. The other
    // members are worked out once per item and stay the same for all of its rows.
    const TICMS& icms;
    double versao;
    int forca938;
    int forca906;
    TpcnTipoCampo formatoTaxa;
    int maxTaxa;
};

// Only values above zero count, so a group holding nothing but zeros or negative amounts is
// treated as not filled.
bool Algum(std::initializer_list<Currency> valores) {
    for (const Currency valor : valores)
        if (valor > 0) return true;
    return false;
}

// The single place where conditions are decided, for rows and blocks alike. A new Cond needs a
// case here, otherwise it ends at the final return and its rows are never written.
bool Vale(Cond condicao, const TContextoICMS& x) {
    const TICMS& c = x.icms;
    switch (condicao) {
        case D::Sempre: return true;
        case D::Desde200: return x.versao >= 2.0;
        case D::Abaixo200: return x.versao < 2.0;
        case D::Desde300: return x.versao >= 3.0;
        // 3.1 has no exact binary form, so this relies on the version coming from the same decimal
        // value and not from arithmetic that may land just below it.
        case D::Desde310: return x.versao >= 3.1;
        case D::Abaixo310: return x.versao < 3.1;
        case D::Desde400: return x.versao >= 4.0;
        case D::FCP: return x.versao >= 4.0 && Algum({c.vBCFCP, c.pFCP, c.vFCP});
        case D::FCP00: return x.versao >= 4.0 && Algum({c.pFCP, c.vFCP});
        case D::FCPST: return x.versao >= 4.0 && Algum({c.vBCFCPST, c.pFCPST, c.vFCPST});
        case D::FCPDif: return x.versao >= 4.0 && Algum({c.pFCPDif, c.vFCPDif, c.vFCPEfet});
        case D::Deson: return c.vICMSDeson > 0;
        case D::STDeson: return x.versao >= 4.0 && c.vICMSSTDeson > 0;
        case D::VICMSPositivo: return c.vICMS > 0;
        // With the option active this holds for any item that reaches such a row, whether or not
        // it has retained values.
        case D::Retido: return Algum({c.vBCSTRet, c.pST, c.vICMSSubstituto, c.vICMSSTRet}) || x.forca938 == 1;
        case D::FCPSTRetido: return Algum({c.vBCFCPSTRet, c.pFCPSTRet, c.vFCPSTRet});
        case D::Efetivo: return Algum({c.pRedBCEfet, c.vBCEfet, c.pICMSEfet, c.vICMSEfet}) || x.forca906 == 1;
        // The percentage is compared with zero instead of being required to be positive, and the
        // state alone is enough: a filled UFST writes pBCOp even at zero.
        case D::Partilha: return !c.UFST.empty() || c.pBCOp != 0;
        // Either amount brings in the whole own-tax run, so a base of 100 with no tax still writes
        // the mandatory rate and value.
        case D::Proprio: return c.vBC > 0 || c.vICMS > 0;
        case D::ST: return c.vBCST > 0 || c.vICMSST > 0;
        case D::RedAdRem: return c.pRedAdRem != 0;
        case D::ModBCInformado: return c.modBC != TpcnDeterminacaoBaseIcms::dbiNenhum;
        case D::CredSN: return c.pCredSN > 0;
        case D::SoCST10: return c.CST == TpcnCSTIcms::cst10;
        case D::SoCST90: return c.CST == TpcnCSTIcms::cst90;
        case D::SoPart: return c.CST == TpcnCSTIcms::cstPart10 || c.CST == TpcnCSTIcms::cstPart90;
        case D::SoSN201: return c.CSOSN == TpcnCSOSNIcms::csosn201;
    }
    return false;
}

// For these codes the origin may be missing when it is empty. For the others, such as 101 or 500,
// the field is always written.
bool OrigemOpcionalSN(TpcnCSOSNIcms CSOSN) {
    switch (CSOSN) {
        case TpcnCSOSNIcms::csosn102:
        case TpcnCSOSNIcms::csosn103:
        case TpcnCSOSNIcms::csosn300:
        case TpcnCSOSNIcms::csosn400:
        case TpcnCSOSNIcms::csosn900: return true;
        default: return false;
    }
}

// One row whose conditions hold, as one field of the generator.
void GerarCampoICMS(TGerador& gerador, const TLinhaICMS& linha, const TContextoICMS& contexto) {
    // Conditions come first, so a skipped row never reaches the generator and cannot raise an
    // alert there about a missing mandatory field.
    if (!Vale(linha.Cond1, contexto) || !Vale(linha.Cond2, contexto)) return;
    const TICMS& icms = contexto.icms;
    // The index is valid and points at the right entry because the static_assert above ties the
    // table to the order of Campo.
    const TCampoICMS& campo = cCamposICMS[static_cast<std::size_t>(linha.Campo_)];
    TpcnTipoCampo tipo = T::tcStr;
    int max = linha.Max;
    switch (linha.Tipo_) {
        case K::Str: tipo = T::tcStr; break;
        case K::De2: tipo = T::tcDe2; break;
        case K::De4: tipo = T::tcDe4; break;
        case K::Taxa:
            // Rates follow the document's layout, so the type and the maximum length are replaced
            // together. Changing one without the other would allow a length that does not fit the
            // number of decimals.
            tipo = contexto.formatoTaxa;
            max = contexto.maxTaxa;
            break;
    }
    int ocorrencia = 1;
    switch (linha.Ocorrencia) {
        case O::Um: ocorrencia = 1; break;
        case O::Zero: ocorrencia = 0; break;
        // Without the option this acts like Zero and an empty value is left out. With it the
        // occurrence is 1, so a vICMSSubstituto of zero still gets its element.
        case O::Rej938: ocorrencia = contexto.forca938; break;
        case O::OrigSN: ocorrencia = OrigemOpcionalSN(icms.CSOSN) ? 0 : 1; break;
    }
    gerador.wCampo(tipo, linha.ID, campo.TAG, linha.Min, max, ocorrencia, campo.Valor(icms), campo.Descricao);
}

// The blocks whose own conditions hold, row by row.
void GerarCamposICMS(TGerador& gerador, std::span<const TBlocoICMS> blocos, const TContextoICMS& contexto) {
    for (const TBlocoICMS& bloco : blocos) {
        // A block that does not apply is skipped without ending the loop, because later blocks
        // have conditions of their own.
        if (!Vale(bloco.Cond1, contexto) || !Vale(bloco.Cond2, contexto)) continue;
        for (const TLinhaICMS& linha : bloco.Linhas) GerarCampoICMS(gerador, linha, contexto);
    }
}

}  // namespace

// Used as the occurrence of the Rej938 rows and, when 1, also to make the Retido condition hold.
int TNFeW::OcorrenciasVICMSSubstituto() const {
    return RegraForcarTag(Opcoes.ForcarGerarTagRejeicao938, FNFe.Ide.tpAmb);
}

// The buyer is tested before the option, so even fgtSempre gives 0 when the sale is not to a final
// consumer.
int TNFeW::OcorrenciasICMSEfetivo() const {
    if (FNFe.Ide.indFinal != TpcnConsumidorFinal::cfConsumidorFinal) return 0;
    return RegraForcarTag(Opcoes.ForcarGerarTagRejeicao906, FNFe.Ide.tpAmb);
}

// The work is to pick a name and a list of blocks; the tables do the rest. For CST 20 at 4.00 in
// the normal regime this gives ICMS, then ICMS20 with orig and CST, the five own-tax fields, and
// the FCP and relief fields if their values are positive.
void TNFeW::GerarDetImpostoICMS(std::size_t i) {
    const TICMS& icms = FNFe.Det[i].Imposto.ICMS;
    const TContextoICMS contexto{
        icms, FNFe.infNFe.Versao, OcorrenciasVICMSSubstituto(), OcorrenciasICMSEfetivo(), FormatoValor4ou2, MaxTaxa()};
    Gerador.wGrupo("ICMS", "N01");
    std::string sTagTemp;
    // The single-phase test stands first and overrides the regime. Swapping the order of the
    // branches would send a simplified-regime fuel item to a CSOSN group.
    if (Monofasico(icms.CST) || !RegimeSimples(FNFe.Emit.CRT)) {
        sTagTemp = BuscaTag(icms.CST, FNFe.infNFe.Versao);
        // The name comes from cGruposCST, but the ID comes from a separate conversion. A new CST
        // has to be known to both.
        Gerador.wGrupo("ICMS" + sTagTemp, "N" + CSTICMSToStrTagPos(icms.CST));
        GerarCamposICMS(Gerador, cCabecalhoCST, contexto);
        GerarCamposICMS(Gerador, BlocosCST(icms.CST), contexto);
    } else {
        // Here the name and the ID come from conversions of the CSOSN and not from cGruposCSOSN,
        // so that table decides only which rows follow the header.
        sTagTemp = "SN" + CSOSNToStrTagPos(icms.CSOSN);
        Gerador.wGrupo("ICMS" + sTagTemp, "N" + CSOSNToStrID(icms.CSOSN));
        GerarCamposICMS(Gerador, cCabecalhoCSOSN, contexto);
        GerarCamposICMS(Gerador, BlocosCSOSN(icms.CSOSN), contexto);
    }
    // The suffix is kept in a variable outside both branches so that the inner element closes
    // under the name it was opened with. It must close before the outer ICMS does.
    Gerador.wGrupo("/ICMS" + sTagTemp);
    Gerador.wGrupo("/ICMS");
}

}  // namespace zori
