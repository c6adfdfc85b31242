// The identification group (ide) and the documents it refers to (NFref).
#include "model/ConferenciaCampos.h"
#include "model/NFeW.h"
#include "model/VerificacaoChave.h"
#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

// These descriptions are constants because wCampo and AlertaCampo both need them, and the
// referenced-document groups reuse several of them. An alert about a field then carries the same
// text as the field itself.
constexpr std::string_view cDescCUF = "Código IBGE da UF";
constexpr std::string_view cDescAAMM = "Ano e Mês";
constexpr std::string_view cDescModelo = "Modelo do Documento Fiscal";
constexpr std::string_view cDescSerie = "Série do Documento Fiscal";
constexpr std::string_view cDescNumero = "Numero do Documento Fiscal";
constexpr std::string_view cDescChaveNFe = "Chave de acesso das NF-e referenciadas";
constexpr std::string_view cDescEmissao = "Data de emissão";
constexpr std::string_view cDescSaida = "Data de saída ou entrada da mercadoria/produto";
constexpr std::string_view cDescContingencia = "Data e Hora da entrada em contingência";
constexpr std::string_view cPeriodoInvalido = "Periodo inválido";

}  // namespace

// The calls run in the order in which the elements are written, so moving a line moves its
// element. The version tests decide which fields exist, how dates are formatted and at which of
// two places the referenced documents go.
void TNFeW::GerarIde() {
    const TIde& ide = FNFe.Ide;
    Gerador.wGrupo("ide", "B01");
    Gerador.wCampo(T::tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, cDescCUF);
    // The field is written first and the code is checked afterwards. An unknown state code
    // therefore adds an alert but leaves the element in place, and the same pattern is used for
    // the other checks here.
    if (!auxiliar::ValidarCodigoUF(ide.cUF)) AlertaCampo("B02", "cUF", cDescCUF);
    // The code is not read from ide but cut out of the access key, so infNFe.ID must be filled
    // before this runs. Padding to eight digits restores leading zeros lost in the integer: 1234
    // is written as 00001234.
    Gerador.wCampo(T::tcStr, "B03", "cNF", 8, 8, 1,
                   IntToStrZero(FUtilitarios.ExtrairCodigoChaveAcesso(FNFe.infNFe.ID), 8),
                   "Código do Documento Fiscal");
    Gerador.wCampo(T::tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
    if (Abaixo(4.0))
        Gerador.wCampo(T::tcStr, "B05", "indPag", 1, 1, 1, IndpagToStr(ide.indPag), "Indicador da forma de pagamento");
    Gerador.wCampo(T::tcInt, "B06", "mod", 2, 2, 1, ide.modelo, cDescModelo);
    Gerador.wCampo(T::tcInt, "B07", "serie", 1, 3, 1, ide.serie, cDescSerie);
    Gerador.wCampo(T::tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, cDescNumero);
    if (Desde(3.0)) {
        // The fixed length of 25 is a date and time with its offset from UTC: 10 characters of
        // date, the letter T, 8 of time and 6 of offset, as in 2024-05-10T08:30:00-03:00.
        Gerador.wCampo(T::tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraUTC(ide.dEmi), cDescEmissao);
        // A model other than 55 gets no exit date in this branch, even when dSaiEnt is filled. A
        // zero date means that none was informed.
        if (ide.modelo == 55 && ide.dSaiEnt.Value() != 0)
            Gerador.wCampo(T::tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraUTC(ide.dSaiEnt), cDescSaida);
    } else {
        Gerador.wCampo(T::tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, cDescEmissao);
        Gerador.wCampo(T::tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt, cDescSaida);
        // The hour hangs on the date: with dSaiEnt at zero, a filled hSaiEnt is not written.
        if (ide.dSaiEnt.Value() > 0)
            Gerador.wCampo(T::tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt,
                           "Hora de saída ou entrada da mercadoria/produto");
    }
    Gerador.wCampo(T::tcStr, "B11", "tpNF", 1, 1, 1, tpNFToStr(ide.tpNF), "Tipo do Documento Fiscal");
    if (Desde(3.0))
        Gerador.wCampo(T::tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoToStr(ide.idDest), "Destino da Operação");
    Gerador.wCampo(T::tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
    if (!FUtilitarios.ValidarMunicipio(ide.cMunFG)) AlertaCampo("B12", "cMunFG", "Código do Município FG");
    // Below 3.0 the referenced documents stand between cMunFG and tpImp, and from 3.0 they close
    // the group. The two calls have opposite version tests so that the list is written once.
    if (Abaixo(3.0)) {
        GerarIdeNFref();
        // Writing the references opened groups with IDs of their own, such as B12a. The level goes
        // back to the ID that ide was opened with, because more fields of ide follow.
        Gerador.IDNivel = "B01";
    }
    Gerador.wCampo(T::tcStr, "B21", "tpImp", 1, 1, 1, TpImpToStr(ide.tpImp),
                   "Formato de Impressão do Documento Auxiliar");
    Gerador.wCampo(T::tcStr, "B22", "tpEmis", 1, 1, 1, TpEmisToStr(ide.tpEmis), "Tipo de Emissão");
    Gerador.wCampo(T::tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
    Gerador.wCampo(T::tcStr, "B24", "tpAmb", 1, 1, 1, TpAmbToStr(ide.tpAmb), "Identificação do Ambiente");
    Gerador.wCampo(T::tcStr, "B25", "finNFe", 1, 1, 1, FinNFeToStr(ide.finNFe), "Finalidade de emissão da NFe");
    if (Desde(3.0)) {
        Gerador.wCampo(T::tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalToStr(ide.indFinal),
                       "Indicador de Operação com Consumidor Final");
        Gerador.wCampo(T::tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorToStr(ide.indPres),
                       "Indicador de Presença do Consumidor Final");
    }
    if (Desde(4.0))
        Gerador.wCampo(T::tcStr, "B25b", "indIntermed", 1, 1, 0, IndIntermedToStr(ide.indIntermed),
                       "Indicador de Intermediador/marketplace");
    Gerador.wCampo(T::tcStr, "B26", "procEmi", 1, 1, 1, procEmiToStr(ide.procEmi), "Processo de emissão do DF-e");
    Gerador.wCampo(T::tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão");
    // Either value is enough to bring in both fields, and both have occurrence 1. A justification
    // without a date therefore still writes dhCont, from a zero date.
    if (ide.dhCont.Value() > 0 || !ide.xJust.empty()) {
        // Both formats share one field and differ by the offset: 25 characters with it, 19
        // without, as in 2024-05-10T08:30:00.
        if (Desde(3.0))
            Gerador.wCampo(T::tcStr, "B28", "dhCont", 25, 25, 1, DataHoraUTC(ide.dhCont), cDescContingencia);
        else
            Gerador.wCampo(T::tcStr, "B28", "dhCont", 19, 19, 1, DateTimeTodh(ide.dhCont), cDescContingencia);
        Gerador.wCampo(T::tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa da entrada em contingência");
    }
    // No level has to be restored after this call, since only the closing tag of ide follows.
    if (Desde(3.0)) GerarIdeNFref();
    Gerador.wGrupo("/ide");
}

// One NFref is written per item of the collection. The helpers take the index and look the item up
// again, so i must be a valid position in NFref. The five tests are independent, so keeping to one
// kind of document per item is up to whoever fills the collection.
void TNFeW::GerarIdeNFref() {
    const TNFrefCollection& referencias = FNFe.Ide.NFref;
    for (std::size_t i = 0; i < referencias.Count(); ++i) {
        const TNFrefCollectionItem& ref = referencias[i];
        Gerador.wGrupo("NFref", "B12a");
        if (!ref.refNFe.empty() || !ref.refNFeSig.empty()) GerarIdeNFrerefNFe(i);
        // The document number marks the group as informed. With nNF at zero the group is skipped,
        // even if its other fields are filled; the same holds for RefNFP.
        if (ref.RefNF.nNF > 0) GerarIdeNFrefRefNF(i);
        if (ref.RefNFP.nNF > 0) GerarRefNFP(i);
        if (!ref.refCTe.empty()) GerarIdeNFrerefCTe(i);
        if (!ref.RefECF.nCOO.empty()) GerarRefECF(i);
        Gerador.wGrupo("/NFref");
    }
    // The count is checked after the loop and does not shorten the list: with 1000 items, all 1000
    // are written before the count is compared with the limit of 999.
    AlertaOcorrencias("B12a", "NFref", "Quantidade de Documento Fiscal", referencias.Count(), 999);
}

// The caller guarantees that one of the two keys is filled, which is why the else branch does not
// test refNFeSig. When both are filled, refNFe wins and refNFeSig is not written.
void TNFeW::GerarIdeNFrerefNFe(std::size_t i) {
    const TNFrefCollectionItem& ref = FNFe.Ide.NFref[i];
    if (!ref.refNFe.empty()) {
        Gerador.wCampo(T::tcEsp, "B13", "refNFe", 44, 44, 1, OnlyNumber(ref.refNFe), cDescChaveNFe);
        if (!auxiliar::ValidarChave(ref.refNFe)) AlertaCampo("B13", "refNFe", cDescChaveNFe);
    } else {
        Gerador.wCampo(T::tcEsp, "B13", "refNFeSig", 44, 44, 1, OnlyNumber(ref.refNFeSig), cDescChaveNFe);
    }
}

void TNFeW::GerarIdeNFrefRefNF(std::size_t i) {
    const TRefNF& ref = FNFe.Ide.NFref[i].RefNF;
    Gerador.wGrupo("refNF", "B14");
    Gerador.wCampo(T::tcInt, "B15", "cUF", 2, 2, 1, ref.cUF, cDescCUF);
    if (!auxiliar::ValidarCodigoUF(ref.cUF)) AlertaCampo("B15", "cUF", cDescCUF);
    Gerador.wCampo(T::tcEsp, "B16", "AAMM", 4, 4, 1, ref.AAMM, cDescAAMM);
    if (!auxiliar::ValidarAAMM(ref.AAMM)) AlertaCampo("B16", "AAMM", cDescAAMM, cPeriodoInvalido);
    Gerador.wCampoCNPJ("B17", ref.CNPJ, 1058, true);
    Gerador.wCampo(T::tcInt, "B18", "mod", 2, 2, 1, ref.modelo, cDescModelo);
    // The check also receives the layout version, so the set of accepted models can differ between
    // layouts.
    if (!FUtilitarios.ValidarMod(ref.modelo, FNFe.infNFe.Versao))
        AlertaCampo("B18", "mod", cDescModelo, "Modelo de documento inválido");
    Gerador.wCampo(T::tcInt, "B19", "serie", 1, 3, 1, ref.serie, cDescSerie);
    Gerador.wCampo(T::tcInt, "B20", "nNF", 1, 9, 1, ref.nNF, cDescNumero);
    Gerador.wGrupo("/refNF");
}

// Unlike refNF, the issuer here may be identified by CNPJ or by CPF, so two layout IDs are passed
// for the one value. The state registration (IE) is also required.
void TNFeW::GerarRefNFP(std::size_t i) {
    const TRefNFP& ref = FNFe.Ide.NFref[i].RefNFP;
    Gerador.wGrupo("refNFP", "B20a");
    Gerador.wCampo(T::tcInt, "B20b", "cUF", 2, 2, 1, ref.cUF, cDescCUF);
    if (!auxiliar::ValidarCodigoUF(ref.cUF)) AlertaCampo("B20b", "cUF", cDescCUF);
    Gerador.wCampo(T::tcEsp, "B20c", "AAMM", 4, 4, 1, ref.AAMM, cDescAAMM);
    if (!auxiliar::ValidarAAMM(ref.AAMM)) AlertaCampo("B20c", "AAMM", cDescAAMM, cPeriodoInvalido);
    Gerador.wCampoCNPJCPF("B20d", "B20e", ref.CNPJCPF, true, true);
    Gerador.wCampo(T::tcStr, "B20f", "IE", 1, 14, 1, ref.IE, "Inscrição Estadual");
    Gerador.wCampo(T::tcInt, "B20f", "mod", 2, 2, 1, ref.modelo, cDescModelo);
    Gerador.wCampo(T::tcInt, "B20g", "serie", 1, 3, 1, ref.serie, cDescSerie);
    Gerador.wCampo(T::tcInt, "B20h", "nNF", 1, 9, 1, ref.nNF, cDescNumero);
    Gerador.wGrupo("/refNFP");
}

// This reference is a single field placed directly in NFref, so no group is opened or closed here.
void TNFeW::GerarIdeNFrerefCTe(std::size_t i) {
    const std::string& refCTe = FNFe.Ide.NFref[i].refCTe;
    constexpr std::string_view descricao = "Chave de acesso do CT-e referenciado";
    Gerador.wCampo(T::tcEsp, "B20i", "refCTe", 44, 44, 1, OnlyNumber(refCTe), descricao);
    if (!auxiliar::ValidarChave(refCTe)) AlertaCampo("B20i", "refCTe", descricao);
}

void TNFeW::GerarRefECF(std::size_t i) {
    const TRefECF& ref = FNFe.Ide.NFref[i].RefECF;
    Gerador.wGrupo("refECF", "B20j");
    // The model is an enumeration here and needs its two-character code, whereas refNF and refNFP
    // hold the model as a number.
    Gerador.wCampo(T::tcStr, "B20k", "mod", 2, 2, 1, ECFModRefToStr(ref.modelo), cDescModelo);
    Gerador.wCampo(T::tcInt, "B20l", "nECF", 3, 3, 1, ref.nECF, "Número de ordem seqüencial do ECF");
    Gerador.wCampo(T::tcInt, "B20m", "nCOO", 6, 6, 1, ref.nCOO, "Número do Contador de Ordem de Operação - COO");
    Gerador.wGrupo("/refECF");
}

}  // namespace zori
