// The items (det) and their product group (prod) with every product subgroup but fuel.
#include "model/ConversaoProduto.h"
#include "model/NFeW.h"
#include "model/VerificacaoChave.h"
#include "platform/Charset.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

// Both a value written to the XML and a marker that ConferirGTIN recognises, so the two uses must
// share this constant.
constexpr std::string_view cSemGTIN = "SEM GTIN";
// Replaces the description of item 1 in an NFC-e issued in the test environment; see GerarDetProd.
constexpr std::string_view cHomologacaoProduto = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
constexpr std::string_view cDescItem = "Numero do item";
constexpr std::string_view cDescCEST = "Código Identificador da Substitução Tributária";
constexpr std::string_view cDescDrawback = "Número do Drawback";
constexpr std::string_view cDescChaveNFe = "Chave de acesso das NF-e referenciadas";
constexpr std::string_view cDescLote = "Número do Lote do medicamento";
constexpr std::string_view cDescQtdLote = "Quantidade de produto no Lote do medicamento";
constexpr std::string_view cDescFabricacao = "Data de fabricação";
constexpr std::string_view cDescValidade = "Data de validade";
constexpr std::string_view cDescCilindradas = "Cilindradas";
constexpr std::string_view cDescTracao = "Capacidade Máxima de Tração";
constexpr std::string_view cDescANVISA = "Código de Produto da ANVISA";

// From layout 4.00 an item without a bar code says so in the field itself.
void PreencherSemGTIN(std::string& GTIN) {
    // Changes the document itself, not a copy. A code made only of blanks is replaced too.
    if (Trim(GTIN).empty()) GTIN = cSemGTIN;
}

}  // namespace

bool ValidacProdANVISA(std::string_view cProdANVISA) {
    // Counts characters, not bytes. Only a value of six characters is judged here, and it passes
    // only if it is ISENTO; other lengths return true and are left to the 6 to 13 limits of the
    // field.
    if (CodePointCount(cProdANVISA) != 6) return true;
    return cProdANVISA == "ISENTO";
}

// Writes one det group per item: product, taxes, returned goods if present, then the item's notes.
// The methods called take the zero-based index i, not the item number, and look the item up again
// in FNFe.Det.
void TNFeW::GerarDet() {
    for (std::size_t i = 0; i < FNFe.Det.Count(); ++i) {
        const TDetCollectionItem& item = FNFe.Det[i];
        // The number comes from the item, not from the position in the list, so whoever fills the
        // document must set nItem.
        const std::string nItem = std::to_string(item.Prod.nItem);
        // The attribute is part of the group name on opening, while the closing call names only
        // det.
        Gerador.wGrupo("det nItem=\"" + nItem + "\"", "H01");
        Gerador.gtCampo("nItem", nItem);
        GerarDetProd(i);
        GerarDetImposto(i);
        // The group for returned goods exists only for a percentage above zero.
        if (item.pDevol > 0) GerarDetDevol(i);
        // The product and tax groups have been written in between, so the level goes back to det
        // before its own fields.
        Gerador.IDNivel = "H01";
        Gerador.wCampo(T::tcStr, "V01", "infAdProd", 1, 500, 0, item.infAdProd, "Informações adicionais do Produto");
        GerarDetObsItem(i);
        Gerador.wGrupo("/det");
    }
    // An invoice holds at most 990 items; the excess is reported after all of them have been
    // written.
    AlertaOcorrencias("H02", "nItem", cDescItem, FNFe.Det.Count(), 990);
}

// Used for both the commercial and the taxable bar code, each with its own ID and tag for the
// alert.
void TNFeW::ConferirGTIN(std::string_view GTIN, std::string_view ID, std::string_view TAG, std::string_view Descricao) {
    // No code and SEM GTIN are both legitimate answers, so neither reaches the check digit
    // validation.
    if (GTIN.empty() || GTIN == cSemGTIN) return;
    // Here an empty string means valid; any text is the reason for rejection and goes into the
    // alert.
    const std::string mensagem = FUtilitarios.ValidarGTIN(GTIN);
    if (!mensagem.empty()) AlertaCampo(ID, TAG, Descricao, mensagem);
}

// Writes prod in the order of the layout. The order of the calls is the order of the elements in
// the XML, and the NF-e schema fixes that sequence, so a new field or subgroup has to go in its
// proper place. The reference to prod is not const because the bar codes may be filled in first.
void TNFeW::GerarDetProd(std::size_t i) {
    TProd& prod = FNFe.Det[i].Prod;
    const bool desde400 = Desde(4.0);
    // Has to come before cEAN and cEANTrib are written. Below 4.00 an empty code stays empty,
    // which the minimum length of 0 allows.
    if (desde400) {
        PreencherSemGTIN(prod.cEAN);
        PreencherSemGTIN(prod.cEANTrib);
    }
    Gerador.wGrupo("prod", "I01");
    Gerador.wCampo(T::tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto ou serviço");
    Gerador.wCampo(T::tcStr, "I03", "cEAN", 0, 14, 1, prod.cEAN, "Código de Barra do Item");
    ConferirGTIN(prod.cEAN, "I03", "cEAN", "Código de Barra do Item");
    Gerador.wCampo(T::tcStr, "I03a", "cBarra", 3, 30, 0, prod.cBarra, "Código de Barras próprio ou de terceiros");

    // All three conditions must hold: item number 1, test environment and model 65. Item 2 of the
    // same NFC-e, or any item of a model 55 test invoice, keeps its own description.
    const bool homologacaoNFCe =
        prod.nItem == 1 && FNFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao && FNFe.Ide.modelo == 65;
    Gerador.wCampo(T::tcStr, "I04", "xProd", 1, 120, 1,
                   homologacaoNFCe ? cHomologacaoProduto : std::string_view(prod.xProd),
                   "Descrição do Produto ou Serviço");

    // Required from 2.00 on, optional before that.
    Gerador.wCampo(T::tcStr, "I05", "NCM", 2, 8, Desde(2.0) ? 1 : 0, prod.NCM, "Código NCM");
    // The field accepts 2 to 8 characters, but only 2 or 8 digits are valid, so the lengths
    // between need this test: 84713012 passes, 847130 raises an alert. An empty NCM counts 0
    // digits and raises it too, in every layout.
    const std::size_t digitosNCM = OnlyNumber(prod.NCM).size();
    if (digitosNCM != 2 && digitosNCM != 8) AlertaCampo("I05", "NCM", "Código NCM");
    GerarDetProdNVE(i);

    // Stripped once for both branches, so 28.038.00 is tested and written as 2803800, the seven
    // digits the field demands.
    const std::string CEST = OnlyNumber(prod.CEST);
    if (desde400) {
        // The scale indicator and the manufacturer's CNPJ qualify the CEST, so without a CEST they
        // are left out even if filled.
        if (!CEST.empty()) {
            Gerador.wCampo(T::tcStr, "I05c", "CEST", 7, 7, 1, CEST, cDescCEST);
            Gerador.wCampo(T::tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaToStr(prod.indEscala),
                           "Indicador de Escala de Produção");
            Gerador.wCampo(T::tcStr, "I05e", "CNPJFab", 14, 14, 0, prod.CNPJFab, "CNPJ do Fabricante da Mercadoria");
        }
        // The benefit code and the presumed credit do not depend on the CEST and stay outside its
        // condition.
        Gerador.wCampo(T::tcStr, "I05f", "cBenef", 8, 10, 0, prod.cBenef,
                       "Código de Benefício Fiscal na UF aplicado ao item");
        GerarDetProdgCred(i);
    } else {
        // Older layouts carry the CEST alone, as an optional field with an ID of its own.
        Gerador.wCampo(T::tcStr, "I05w", "CEST", 7, 7, 0, CEST, cDescCEST);
    }

    Gerador.wCampo(T::tcStr, "I06", "EXTIPI", 2, 3, 0, prod.EXTIPI, "EX_TIPI");
    // Only the digits are written: 5.102 becomes 5102, which fits the fixed length of four.
    Gerador.wCampo(T::tcEsp, "I08", "CFOP", 4, 4, 1, OnlyNumber(prod.CFOP), "CFOP");
    Gerador.wCampo(T::tcStr, "I09", "uCom", 1, 6, 1, prod.uCom, "Unidade Comercial");
    Gerador.wCampo(T::tcDe4, "I10", "qCom", 0, 15, 1, prod.qCom, "Quantidade Comercial");
    Gerador.wCampo(FormatoValor10ou4, "I10a", "vUnCom", 0, 21, 1, prod.vUnCom, "Valor Unitário de Comercialização");
    Gerador.wCampo(T::tcDe2, "I11", "vProd", 0, 15, 1, prod.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    // The taxable unit repeats the commercial block with its own code, unit, quantity and price.
    // Nothing is copied from one to the other: both have to be filled in the document.
    Gerador.wCampo(T::tcStr, "I12", "cEANTrib", 0, 14, 1, prod.cEANTrib, "Código de Barra do Item Tributação");
    ConferirGTIN(prod.cEANTrib, "I12", "cEANTrib", "Código de Barra do Item Tributação");
    Gerador.wCampo(T::tcStr, "I12a", "cBarraTrib", 3, 30, 0, prod.cBarraTrib,
                   "Código de Barras próprio ou de terceiros (Tributação)");
    Gerador.wCampo(T::tcStr, "I13", "uTrib", 1, 6, 1, prod.uTrib, "Unidade Tributável");
    Gerador.wCampo(T::tcDe4, "I14", "qTrib", 0, 15, 1, prod.qTrib, "Quantidade Tributável");
    Gerador.wCampo(FormatoValor10ou4, "I14a", "vUnTrib", 0, 21, 1, prod.vUnTrib, "Valor unitário de Tributação");
    Gerador.wCampo(T::tcDe2, "I15", "vFrete", 0, 15, 0, prod.vFrete, "Valor Total do Frete");
    Gerador.wCampo(T::tcDe2, "I16", "vSeg", 0, 15, 0, prod.vSeg, "Valor Total do Seguro");
    Gerador.wCampo(T::tcDe2, "I17", "vDesc", 0, 15, 0, prod.vDesc, "Valor do desconto");
    Gerador.wCampo(T::tcDe2, "I17a", "vOutro", 0, 15, 0, prod.vOutro, "Outras Despesas Acessórias");
    if (Desde(2.0))
        Gerador.wCampo(T::tcStr, "I17b", "indTot", 1, 1, 1, indTotToStr(prod.IndTot),
                       "Indicador de soma no total da NFe");

    GerarDetProdDI(i);
    GerarDetProddetExport(i);
    Gerador.wCampo(T::tcStr, "I30", "xPed", 1, 15, 0, prod.xPed, "Pedido");
    Gerador.wCampo(T::tcStr, "I31", "nItemPed", 1, 6, 0, OnlyNumber(prod.nItemPed),
                   "Item do Pedido de Compra da DI – adição");
    Gerador.wCampo(T::tcStr, "I70", "nFCI", 36, 36, 0, prod.nFCI, "Número de Controle da FCI");
    // Lot data moved here in 4.00. In older layouts GerarDetProdMed writes it inside med, so each
    // layout carries it in one place only.
    if (desde400) GerarDetProdRastro(i);
    // The chassis number shows that the item is a vehicle. Medicines and weapons need no such
    // test, because their methods loop over lists that may be empty.
    if (!Trim(prod.veicProd.chassi).empty()) GerarDetProdVeicProd(i);
    GerarDetProdMed(i);
    GerarDetProdArma(i);
    // A fuel item is recognised by a product code above zero.
    if (prod.comb.cProdANP > 0) GerarDetProdComb(i);

    Gerador.wCampo(T::tcStr, "L109", "nRECOPI", 20, 20, 0, prod.nRECOPI, "Número do RECOPI");
    // The number is optional, so only one that is not blank is validated.
    if (!Trim(prod.nRECOPI).empty() && !FUtilitarios.ValidaRECOPI(prod.nRECOPI))
        AlertaCampo("L109", "nRECOPI", "Número do RECOPI");
    Gerador.wGrupo("/prod");
}

// NVE has no group around it: each entry is a plain repeated field, and each is checked on its
// own.
void TNFeW::GerarDetProdNVE(std::size_t i) {
    constexpr std::string_view descricao = "Nomenclatura de Valor Aduaneiro e Estatística";
    const TNVECollection& lista = FNFe.Det[i].Prod.NVE;
    for (const TNVECollectionItem& nve : lista) {
        Gerador.wCampo(T::tcStr, "I05a", "NVE", 6, 6, 0, nve.NVE, descricao);
        if (!FUtilitarios.ValidaNVE(nve.NVE)) AlertaCampo("I05a", "NVE", descricao);
    }
    // At most eight codes per item.
    AlertaOcorrencias("I05a", "NVE", cDescItem, lista.Count(), 8);
}

// Called only from 4.00, between cBenef and EXTIPI. All fields of a gCred are required, so an
// entry in the list should be complete.
void TNFeW::GerarDetProdgCred(std::size_t i) {
    const TCredPresumidoCollection& lista = FNFe.Det[i].Prod.CredPresumido;
    for (const TCredPresumidoCollectionItem& credito : lista) {
        Gerador.wGrupo("gCred", "I05g");
        Gerador.wCampo(T::tcStr, "I05h", "cCredPresumido", 8, 10, 1, credito.cCredPresumido,
                       "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item");
        // The maximum length comes from MaxTaxa() instead of a constant, unlike the neighbouring
        // fields.
        Gerador.wCampo(FormatoValor4ou2, "I05i", "pCredPresumido", 1, MaxTaxa(), 1, credito.pCredPresumido,
                       "Percentual do Crédito Presumido");
        Gerador.wCampo(T::tcDe2, "I05j", "vCredPresumido", 1, 15, 1, credito.vCredPresumido,
                       "Valor do Crédito Presumido");
        Gerador.wGrupo("/gCred");
    }
    // At most four presumed credits per item.
    AlertaOcorrencias("I05g", "gCred", cDescItem, lista.Count(), 4);
}

// Writes the import declarations. The loop uses an index instead of a range because
// GerarDetProdDIadi needs j to find the same declaration again.
void TNFeW::GerarDetProdDI(std::size_t i) {
    const TDICollection& lista = FNFe.Det[i].Prod.DI;
    for (std::size_t j = 0; j < lista.Count(); ++j) {
        const TDICollectionItem& di = lista[j];
        Gerador.wGrupo("DI", "I18");
        Gerador.wCampo(T::tcStr, "I19", "nDI", 1, 15, 1, di.nDi, "Numero do Documento de Importação DI/DSI/DA");
        Gerador.wCampo(T::tcDat, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA");
        Gerador.wCampo(T::tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
        constexpr std::string_view descUFDesemb = "Sigla da UF onde ocorreu o Desembaraço Aduaneiro";
        Gerador.wCampo(T::tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, descUFDesemb);
        // This UF is required, so it is checked even when empty.
        if (!FUtilitarios.ValidarUF(di.UFDesemb)) AlertaCampo("I22", "UFDesemb", descUFDesemb);
        Gerador.wCampo(T::tcDat, "I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do Desembaraço Aduaneiro");
        // Transport route, freight surcharge, form of import and third party exist only from 3.00
        // on; older layouts go straight from the clearance date to the exporter.
        if (Desde(3.0)) {
            Gerador.wCampo(T::tcStr, "I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspToStr(di.tpViaTransp),
                           "Via de Transporte Internacional");
            // Sea transport makes vAFRMM required; for any other route the same field is optional.
            const bool maritima = di.tpViaTransp == TpcnTipoViaTransp::tvMaritima;
            Gerador.wCampo(T::tcDe2, "I23b", "vAFRMM", 0, 15, maritima ? 1 : 0, di.vAFRMM, "Valor da AFRMM");
            Gerador.wCampo(T::tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(di.tpIntermedio),
                           "Forma de Importação");
            Gerador.wCampoCNPJCPF("I23d", "I23d1", di.CNPJ, false, true);
            Gerador.wCampo(T::tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
            // Unlike the clearance UF, this one is optional, so an empty value is accepted without
            // an alert.
            if (!di.UFTerceiro.empty() && !FUtilitarios.ValidarUF(di.UFTerceiro))
                AlertaCampo("I23e", "UFTerceiro", "Sigla da UF");
        }
        Gerador.wCampo(T::tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
        // The additions are nested in their declaration and must be written before DI is closed.
        GerarDetProdDIadi(i, j);
        Gerador.wGrupo("/DI");
    }
    AlertaOcorrencias("I18", "DI", cDescItem, lista.Count(), 100);
}

// Here i selects the item and j the declaration inside it; both are zero-based positions.
void TNFeW::GerarDetProdDIadi(std::size_t i, std::size_t j) {
    const TAdiCollection& lista = FNFe.Det[i].Prod.DI[j].adi;
    for (const TAdiCollectionItem& adi : lista) {
        Gerador.wGrupo("adi", "I25");
        // The number of the addition is optional, while the sequence inside it is required.
        Gerador.wCampo(T::tcInt, "I26", "nAdicao", 1, 3, 0, adi.nAdicao, "Numero da Adição");
        Gerador.wCampo(T::tcInt, "I27", "nSeqAdic", 1, 5, 1, adi.nSeqAdi, "Numero seqüencial do item dentro da adição");
        Gerador.wCampo(T::tcStr, "I28", "cFabricante", 1, 60, 1, adi.cFabricante, "Fabricante");
        Gerador.wCampo(T::tcDe2, "I29", "vDescDI", 0, 15, 0, adi.vDescDI, "Valor do desconto do item da DI – adição");
        Gerador.wCampo(T::tcStr, "I29a", "nDraw", 1, 20, 0, adi.nDraw, cDescDrawback);
        // Drawback is optional: a blank number is not validated. GerarDetProddetExport follows the
        // same rule.
        if (!Trim(adi.nDraw).empty() && !FUtilitarios.ValidaDrawback(adi.nDraw))
            AlertaCampo("I29a", "nDraw", cDescDrawback);
        Gerador.wGrupo("/adi");
    }
    // The limit of 999 applies to each declaration, not to the item as a whole.
    AlertaOcorrencias("I25", "adi", cDescItem, lista.Count(), 999);
}

// Writes a detExport for each entry, with the indirect export data nested in it when there is any.
void TNFeW::GerarDetProddetExport(std::size_t i) {
    const TdetExportCollection& lista = FNFe.Det[i].Prod.detExport;
    for (const TdetExportCollectionItem& exportacao : lista) {
        Gerador.wGrupo("detExport", "I50");
        Gerador.wCampo(T::tcStr, "I51", "nDraw", 1, 20, 0, exportacao.nDraw, cDescDrawback);
        if (!Trim(exportacao.nDraw).empty() && !FUtilitarios.ValidaDrawback(exportacao.nDraw))
            AlertaCampo("I51", "nDraw", cDescDrawback);
        // Either the export registration or the access key opens exportInd, and all three of its
        // fields are then written as required. A quantity alone does not open it: an entry with
        // only nDraw and qExport gets nDraw and nothing more.
        if (!exportacao.nRE.empty() || !exportacao.chNFe.empty()) {
            constexpr std::string_view descRE = "Número do Registro de Exportação";
            Gerador.wGrupo("exportInd", "I52");
            Gerador.wCampo(T::tcStr, "I53", "nRE", 0, 12, 1, exportacao.nRE, descRE);
            if (!FUtilitarios.ValidaRE(exportacao.nRE)) AlertaCampo("I53", "nRE", descRE);
            // Formatting in the key is dropped here, as the field must have exactly 44 digits.
            Gerador.wCampo(T::tcEsp, "I54", "chNFe", 44, 44, 1, OnlyNumber(exportacao.chNFe), cDescChaveNFe);
            if (!auxiliar::ValidarChave(exportacao.chNFe)) AlertaCampo("I54", "chNFe", cDescChaveNFe);
            Gerador.wCampo(T::tcDe4, "I55", "qExport", 0, 15, 1, exportacao.qExport, "Qtde Exportada");
            Gerador.wGrupo("/exportInd");
        }
        Gerador.wGrupo("/detExport");
    }
    AlertaOcorrencias("I50", "detExport", cDescItem, lista.Count(), 500);
}

// Called only from 4.00. Lot, quantity and both dates are required in each entry; only the
// aggregation code is optional.
void TNFeW::GerarDetProdRastro(std::size_t i) {
    const TRastroCollection& lista = FNFe.Det[i].Prod.rastro;
    for (const TRastroCollectionItem& rastro : lista) {
        Gerador.wGrupo("rastro", "I80");
        Gerador.wCampo(T::tcStr, "I81", "nLote", 1, 20, 1, rastro.nLote, cDescLote);
        Gerador.wCampo(T::tcDe3, "I82", "qLote", 0, 11, 1, rastro.qLote, cDescQtdLote);
        Gerador.wCampo(T::tcDat, "I83", "dFab", 10, 10, 1, rastro.dFab, cDescFabricacao);
        Gerador.wCampo(T::tcDat, "I84", "dVal", 10, 10, 1, rastro.dVal, cDescValidade);
        Gerador.wCampo(T::tcStr, "I85", "cAgreg", 1, 20, 0, rastro.cAgreg, "Código de Agregação");
        Gerador.wGrupo("/rastro");
    }
    // Up to 500 lots per item.
    AlertaOcorrencias("I80", "rastro", cDescItem, lista.Count(), 500);
}

// Called only when the chassis is not blank. Every field written here is required, so filling the
// chassis commits the item to the whole set of vehicle data.
void TNFeW::GerarDetProdVeicProd(std::size_t i) {
    const TveicProd& veiculo = FNFe.Det[i].Prod.veicProd;
    const bool desde200 = Desde(2.0);
    Gerador.wGrupo("veicProd", "J01");
    Gerador.wCampo(T::tcStr, "J02", "tpOp", 1, 1, 1, tpOPToStr(veiculo.tpOP), "Tipo da operação");
    Gerador.wCampo(T::tcStr, "J03", "chassi", 17, 17, 1, veiculo.chassi, "Número do chassi");
    Gerador.wCampo(T::tcStr, "J04", "cCor", 1, 4, 1, veiculo.cCor, "Cor do Veículo");
    Gerador.wCampo(T::tcStr, "J05", "xCor", 1, 40, 1, veiculo.xCor, "Descrição da Cor");
    Gerador.wCampo(T::tcStr, "J06", "pot", 1, 4, 1, veiculo.pot, "Potência Motor");
    // The same value goes out under two names: cilin with 1 to 4 characters from 2.00, CM3 with
    // exactly 4 before. For the older layout the document must already hold a padded value, such
    // as 0999.
    if (desde200)
        Gerador.wCampo(T::tcStr, "J07", "cilin", 1, 4, 1, veiculo.Cilin, cDescCilindradas);
    else
        Gerador.wCampo(T::tcStr, "J07", "CM3", 4, 4, 1, veiculo.Cilin, cDescCilindradas);
    Gerador.wCampo(T::tcStr, "J08", "pesoL", 0, 9, 1, veiculo.pesoL, "Peso Líquido (em kg)");
    Gerador.wCampo(T::tcStr, "J09", "pesoB", 0, 9, 1, veiculo.pesoB, "Peso Bruto (em kg)");
    Gerador.wCampo(T::tcStr, "J10", "nSerie", 0, 9, 1, veiculo.nSerie, "Número de série");
    Gerador.wCampo(T::tcStr, "J11", "tpComb", 1, 2, 1, veiculo.tpComb, "Tipo de combustível");
    Gerador.wCampo(T::tcStr, "J12", "nMotor", 0, 21, 1, veiculo.nMotor, "Número de Motor");
    // Same pattern for the traction capacity: CMT takes 1 to 9 characters, while the older CMKG
    // needs exactly 9.
    if (desde200)
        Gerador.wCampo(T::tcStr, "J13", "CMT", 1, 9, 1, veiculo.CMT, cDescTracao);
    else
        Gerador.wCampo(T::tcStr, "J13", "CMKG", 9, 9, 1, veiculo.CMT, cDescTracao);
    Gerador.wCampo(T::tcStr, "J14", "dist", 0, 4, 1, veiculo.dist, "Distância entre os eixos");
    Gerador.wCampo(T::tcInt, "J16", "anoMod", 0, 4, 1, veiculo.anoMod, "Ano do Modelo de Fabricação");
    Gerador.wCampo(T::tcInt, "J17", "anoFab", 0, 4, 1, veiculo.anoFab, "Ano de Fabricação");
    Gerador.wCampo(T::tcStr, "J18", "tpPint", 0, 1, 1, veiculo.tpPint, "Tipo de Pintura");
    Gerador.wCampo(T::tcInt, "J19", "tpVeic", 0, 2, 1, veiculo.tpVeic, "Tipo de Veículo");
    Gerador.wCampo(T::tcInt, "J20", "espVeic", 0, 1, 1, veiculo.espVeic, "Espécie de veículo");
    Gerador.wCampo(T::tcStr, "J21", "VIN", 0, 1, 1, veiculo.VIN, "Condição do VIN");
    Gerador.wCampo(T::tcStr, "J22", "condVeic", 0, 1, 1, condVeicToStr(veiculo.condVeic), "Condições do Veículo");
    Gerador.wCampo(T::tcStr, "J23", "cMod", 0, 6, 1, veiculo.cMod, "Modelo do Veículo");
    // DENATRAN colour, seating and restriction came with 2.00 and have no counterpart in the older
    // layout.
    if (desde200) {
        Gerador.wCampo(T::tcStr, "J24", "cCorDENATRAN", 0, 2, 1, veiculo.cCorDENATRAN, "Código da Cor DENATRAN");
        Gerador.wCampo(T::tcInt, "J25", "lota", 1, 3, 1, veiculo.lota, "Indicador de lotação");
        Gerador.wCampo(T::tcInt, "J26", "tpRest", 1, 1, 1, veiculo.tpRest, "Restrição");
    }
    Gerador.wGrupo("/veicProd");
}

// Writes the medicines in one of two forms: from 4.00 the ANVISA code and the reason for
// exemption, before that the lot data. Only the maximum consumer price is common to both.
void TNFeW::GerarDetProdMed(std::size_t i) {
    const TmedCollection& lista = FNFe.Det[i].Prod.med;
    const bool desde400 = Desde(4.0);
    for (const TmedCollectionItem& med : lista) {
        Gerador.wGrupo("med", "K01");
        if (desde400) {
            Gerador.wCampo(T::tcStr, "K01a", "cProdANVISA", 6, 13, 1, med.cProdANVISA, cDescANVISA);
            // Adds what the length limits cannot tell: a six-character value is long enough for
            // the field, but is accepted only if it is ISENTO. For example, 123456 raises the
            // alert.
            if (!ValidacProdANVISA(med.cProdANVISA)) AlertaCampo("K01a", "cProdANVISA", cDescANVISA, "Valor inválido.");
            Gerador.wCampo(T::tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, med.xMotivoIsencao, cDescANVISA);
        } else {
            Gerador.wCampo(T::tcStr, "K02", "nLote", 1, 20, 1, med.nLote, cDescLote);
            Gerador.wCampo(T::tcDe3, "K03", "qLote", 0, 11, 1, med.qLote, cDescQtdLote);
            Gerador.wCampo(T::tcDat, "K04", "dFab", 10, 10, 1, med.dFab, cDescFabricacao);
            Gerador.wCampo(T::tcDat, "K05", "dVal", 10, 10, 1, med.dVal, cDescValidade);
        }
        Gerador.wCampo(T::tcDe2, "K06", "vPMC", 0, 15, 1, med.vPMC, "Preço Máximo ao Consumidor");
        Gerador.wGrupo("/med");
    }
    // From 4.00 an item describes one medicine, with its lots listed in rastro; before, each lot
    // was a med of its own, hence the older limit of 500.
    AlertaOcorrencias("K01", "med", cDescItem, lista.Count(), desde400 ? 1 : 500);
}

// An item may list several weapons, each with its own group and all four fields required. With an
// empty list nothing is written.
void TNFeW::GerarDetProdArma(std::size_t i) {
    const TarmaCollection& lista = FNFe.Det[i].Prod.arma;
    for (const TarmaCollectionItem& arma : lista) {
        Gerador.wGrupo("arma", "L01");
        Gerador.wCampo(T::tcStr, "L02", "tpArma", 1, 1, 1, tpArmaToStr(arma.tpArma),
                       "Indicador do tipo de arma de fogo");
        Gerador.wCampo(T::tcStr, "L03", "nSerie", 1, 15, 1, arma.nSerie, "Número de série");
        Gerador.wCampo(T::tcStr, "L04", "nCano", 1, 15, 1, arma.nCano, "Numero de série do cano");
        Gerador.wCampo(T::tcStr, "L05", "descr", 1, 256, 1, arma.descr, "Descrição completa");
        Gerador.wGrupo("/arma");
    }
    // The limit of 500 weapons per item is reported after the loop and does not shorten the
    // output.
    AlertaOcorrencias("L01", "arma", cDescItem, lista.Count(), 500);
}

}  // namespace zori
