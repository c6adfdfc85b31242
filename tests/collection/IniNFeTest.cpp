// The INI form of a document: what the writer writes, what the reader accepts, and that a
// document written and read back generates the same infNFe.
#include "collection/IniNFeEscrita.h"
#include "collection/IniNFeLeitura.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/IniFile.h"
#include "platform/TimeZoneConf.h"
#include "tests/collection/ColecaoFixture.h"
#include "tests/collection/LeituraFixtures.h"

namespace zori {
namespace {

using teste::ColecaoNFCe;
using teste::InfNFeCanonico;

// Handed to the reader by Ler. The version and the environment that
// DefaultsForWhatTheFormDoesNotSay expects for a form silent about them come from here.
const TPadroesIniNFe kPadroes{"4.00", "1", "2"};

// A valid access key of an NF-e of São Paulo, for documents built by hand.
constexpr std::string_view kChave = "NFe35240512345678000195550010000012341000012344";

// The smallest document the writer accepts: what it refuses otherwise is an invalid key. The
// fields agree with kChave, which reads 35, 2405, the CNPJ, model 55, series 001, number
// 000001234, 1, code 00001234 and check digit 4. Ide.cUF stays unset, so the writer gives cUF=0
// and the reader has to take 35 from the issuer's UF.
TNFe DocumentoMinimo() {
    TNFe nfe;
    nfe.infNFe.ID = std::string(kChave);
    nfe.infNFe.Versao = 4.0;
    nfe.Ide.modelo = 55;
    nfe.Ide.serie = 1;
    nfe.Ide.nNF = 1234;
    nfe.Ide.cNF = 1234;
    nfe.Ide.dEmi = TDateTime::Encode(2024, 5, 6, 10, 15, 30);
    nfe.Emit.CNPJCPF = "12345678000195";
    nfe.Emit.EnderEmit.UF = "SP";
    return nfe;
}

// `forma` may be the text of a form or the path of a file. The document is taken by value: a test
// can fill it beforehand to see what the reader leaves alone, and a reader that throws drops the
// half-filled copy.
TNFe Ler(std::string_view forma, TNFe nfe = TNFe()) {
    LerNFeIni(nfe, forma, kPadroes);
    return nfe;
}

// Where two texts first differ, with some context, for a readable failure.
std::string PrimeiraDiferenca(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // Starts up to 80 bytes before the difference: 420 when the texts part at 500, and 0 when they
    // part at 30. `i` is at most the length of the shorter text, so both substr calls start within
    // range even if one text is a prefix of the other.
    const std::size_t inicio = i > 80 ? i - 80 : 0;
    return "\n  esperado: ..." + a.substr(inicio, 200) + "\n  obtido:   ..." + b.substr(inicio, 200);
}

class IniNFe : public ColecaoNFCe {
protected:
    IniNFe() {
        componente.Configuracoes().Geral().RetirarAcentos = false;
        // A starting value only. Tests about an NFC-e set the model again before they load or
        // generate.
        componente.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFe;
    }
    // The time zone mode belongs to the process and not to the fixture, so it is put back here;
    // otherwise a mode set during one test would still hold in the next.
    ~IniNFe() override { TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzSistema); }

    // The document's XML generated from its model, then from the model its INI form reads
    // back into: both infNFe elements in canonical form.
    std::pair<std::string, std::string> PelaFormaIni(NotaFiscal& nota) {
        // Left out on purpose: the reader numbers the items by their place in the form.
        TDetCollection& itens = nota.NFe().Det;
        for (std::size_t i = 0; i < itens.Count(); ++i) itens[i].Prod.nItem = static_cast<int>(i + 1);
        // Generated after the renumbering above. Items numbered 3 and 7, for example, come back
        // from the form as 1 and 2 and would differ for that reason alone.
        const std::string original = InfNFeCanonico(nota.GerarXML());
        // A second collection on the same component works under the same configuration, so a
        // difference between the two XMLs comes from the INI form.
        TNotasFiscais outra(componente);
        // EXPECT and not ASSERT, because ASSERT can only leave a function that returns void.
        EXPECT_TRUE(outra.LoadFromIni(nota.GerarNFeIni()));
        // Loading a form also generates the XML of the document read, so XMLOriginal holds the
        // second generation without another call.
        return {original, InfNFeCanonico(outra[0].XMLOriginal())};
    }
};

// ---- Round trips ------------------------------------------------------------------------------

TEST_F(IniNFe, EveryGroupTheWriterWritesReadsBackToTheSameDocument) {
    for (const char* fixture : {"nfe-todos-grupos.xml", "nfe-grupos-complementares.xml"}) {
        TNotasFiscais colecao(componente);
        ASSERT_TRUE(colecao.LoadFromString(teste::Fixture(fixture)));
        NotaFiscal& nota = colecao[0];
        TNFe& nfe = nota.NFe();
        // The form carries no signature, and the one in the fixture would not match the texts
        // changed below.
        nfe.signature.Clear();
        // Texts that an INI line cannot carry as they are.
        nfe.InfAdic.infCpl = "Linha 1\r\nLinha 2\n  recuo \\x41 fim ";
        // Plain INI reading would trim the leading blanks. In infCpl the line breaks would end the
        // value early, the final blank would be lost, and the literal \x41 must come back as four
        // characters and not as the letter A.
        nfe.Ide.natOp = "  Venda\tno balcão";
        const auto [original, relido] = PelaFormaIni(nota);
        // Two empty strings are equal, so without this a failed generation would pass as a perfect
        // round trip.
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(relido, original) << fixture << PrimeiraDiferenca(original, relido);
    }
}

TEST_F(IniNFe, WhatTheXmlDoesNotCarryComesBackToo) {
    ASSERT_TRUE(notas.LoadFromString(teste::Fixture("nfe-todos-grupos.xml")));
    TNFe& nfe = notas[0].NFe();
    nfe.Retirada.xNome = "Depósito";
    nfe.Retirada.IE = "123456789012";
    // The postal code is a number, so 01001-000 is held without its leading zero.
    nfe.Retirada.CEP = 1001000;
    nfe.Retirada.Email = "d@x.com";
    // The unit price is a double with ten decimals here. Passing it through Currency, which keeps
    // four, would cut it to 12.3457.
    nfe.Det[0].Prod.vUnCom = 12.3456789012;
    nfe.cana.qTotMes = 1234.56789;
    // The 250 milliseconds are there on purpose: the form must keep them although dates with whole
    // seconds are written without a fraction.
    nfe.Ide.dhCont = TDateTime::Encode(2024, 5, 6, 9, 58, 7, 250);
    nfe.Cobr.Dup[0].nDup.clear();  // the layout lets an instalment go without its number
    notas[0].GerarXML();

    // Read with Ler and not through a collection, so the fields checked are what the reader itself
    // filled in, with no XML generated afterwards.
    const TNFe lido = Ler(notas[0].GerarNFeIni());
    EXPECT_EQ(lido.Retirada.xNome, "Depósito");
    EXPECT_EQ(lido.Retirada.IE, "123456789012");
    EXPECT_EQ(lido.Retirada.CEP, 1001000);
    EXPECT_EQ(lido.Retirada.Email, "d@x.com");
    EXPECT_EQ(lido.Retirada.cPais, 0);  // written as it was, so no default country appears
    EXPECT_DOUBLE_EQ(lido.Det[0].Prod.vUnCom, 12.3456789012);
    EXPECT_DOUBLE_EQ(lido.cana.qTotMes, 1234.56789);
    EXPECT_EQ(lido.Ide.dhCont, nfe.Ide.dhCont);
    ASSERT_EQ(lido.Cobr.Dup.Count(), nfe.Cobr.Dup.Count());
    EXPECT_EQ(lido.Cobr.Dup[1].nDup, nfe.Cobr.Dup[1].nDup);
    // Left out on purpose: the state code is the issuer's state's, the protocol is written
    // for inspection only; the CSRT hash, the QR-code group and the signature are made by
    // generation and signing, and items are numbered by their place (see PelaFormaIni).
    EXPECT_EQ(lido.Ide.cUF, 35);
    EXPECT_TRUE(lido.procNFe.nProt.empty());
}

TEST_F(IniNFe, SharingAndSubstitutionSituationsAndEveryContributionFormComeBack) {
    ASSERT_TRUE(notas.LoadFromString(teste::Fixture("nfe-todos-grupos.xml")));
    NotaFiscal& nota = notas[0];
    TImposto& imposto = nota.NFe().Det[0].Imposto;
    using enum TpcnCSTIcms;
    // clang-format off
    const std::tuple<TpcnCSTIcms, TpcnCstPis, TpcnCstCofins> casos[] = {
        {cstPart10, TpcnCstPis::pis49, TpcnCstCofins::cof49}, {cstPart90, TpcnCstPis::pis03, TpcnCstCofins::cof03},
        {cstRep41, TpcnCstPis::pis75, TpcnCstCofins::cof75},  {cstRep60, TpcnCstPis::pis07, TpcnCstCofins::cof07},
    };
    // clang-format on
    for (const auto& [cst, pis, cofins] : casos) {
        // The same item is used for every row; only the three situations and the six values
        // change, and PelaFormaIni generates both sides anew each time.
        imposto.ICMS.CST = cst;
        imposto.PIS.CST = pis;
        imposto.COFINS.CST = cofins;
        // All six get 1.2345, which uses the four decimals of Currency and is not zero, so a key
        // that is lost or rounded shows in the XML where the situation carries that value.
        for (Currency* valor : {&imposto.PIS.vBC, &imposto.PIS.pPIS, &imposto.PIS.vPIS, &imposto.COFINS.vBC,
                                &imposto.COFINS.pCOFINS, &imposto.COFINS.vCOFINS})
            *valor = Currency::FromScaled(12345);
        const auto [original, relido] = PelaFormaIni(nota);
        EXPECT_EQ(relido, original) << CSTICMSToStrLeitura(cst) << " PIS " << CSTPISToStr(pis)
                                    << PrimeiraDiferenca(original, relido);
    }
}

TEST_F(IniNFe, TheRealDocumentsPassThroughTheIniFormAndRegenerateTheSameInfNFe) {
    PULAR_SEM_AMOSTRAS();
    const std::pair<std::string, TpcnModeloDF> amostras[] = {{teste::AmostraNFCe(), TpcnModeloDF::moNFCe},
                                                             {teste::AmostraNFeProcessada(), TpcnModeloDF::moNFe}};
    for (const auto& [texto, modelo] : amostras) {
        // Set before loading and generating, so that each sample is handled under its own model:
        // the NFC-e first, then the NF-e.
        componente.Configuracoes().Geral().ModeloDF = modelo;
        TNotasFiscais colecao(componente);
        ASSERT_TRUE(colecao.LoadFromString(texto));
        colecao[0].NFe().signature.Clear();
        const auto [original, relido] = PelaFormaIni(colecao[0]);
        // Two documents without items could agree and prove little, so the test first makes sure
        // that there is at least one.
        ASSERT_NE(original.find("<det "), std::string::npos);
        EXPECT_EQ(relido, original) << PrimeiraDiferenca(original, relido);
    }
}

// ---- The writer's form ---------------------------------------------------------------------------

TEST(IniNFeEscrita, SectionsKeysAndValueForms) {
    TNFe nfe = DocumentoMinimo();
    nfe.Ide.natOp = "Venda";
    TDetCollectionItem& item = nfe.Det.New();
    item.Prod.cProd = "001";
    // FromScaled counts ten-thousandths: 25000 / 10000 = 2.5. The form has the dot as separator
    // and no trailing zeros.
    item.Prod.qCom = Currency::FromScaled(25000);  // 2.5
    item.Prod.vUnCom = 0.1;
    // An instalment with just its due date. Its empty number is still written, as the line
    // "nDup=".
    nfe.Cobr.Dup.New().dVenc = TDateTime::Encode(2024, 6, 1);
    const std::string texto = GerarNFeIni(nfe, "NFe");

    // rfind with position 0 can match at the start only, so this reads as "begins with". The
    // version 4.0 loses its decimals, and cUF is 0 because DocumentoMinimo does not set it.
    EXPECT_EQ(texto.rfind("[infNFe]\r\nID=" + std::string(kChave) + "\r\nVersao=4\r\n[Identificacao]\r\ncUF=0\r\n", 0),
              0u)
        << texto.substr(0, 200);
    // Sections follow each other without a blank line, and the next check wants the last line
    // closed as well.
    EXPECT_EQ(texto.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(texto.substr(texto.size() - 2), "\r\n");
    // The line breaks on both sides make each a whole line, so "vUnCom=0.10" would not pass for
    // "vUnCom=0.1". An unset date gives an empty value, the issue date carries its time and the
    // due date does not. nItem=0 is the model's own number, while the section number 001 is the
    // item's place.
    for (const char* linha :
         {"\r\ndhEmi=06/05/2024 10:15:30\r\n", "\r\ndhSaiEnt=\r\n", "\r\ntpemis=1\r\n",
          "\r\n[Produto001]\r\nnItem=0\r\ninfAdProd=\r\ncProd=001\r\n", "\r\nqCom=2.5\r\n", "\r\nvUnCom=0.1\r\n",
          "\r\n[Duplicata001]\r\nnDup=\r\ndVenc=01/06/2024\r\n", "\r\n[ICMS001]\r\norig=0\r\nCST=00\r\nCSOSN=\r\n",
          "\r\n[ICMSUFDEST001]\r\n", "\r\n[procNFe]\r\n"})
        EXPECT_NE(texto.find(linha), std::string::npos) << linha;
    // Nothing optional that the document does not have.
    for (const char* ausente : {"[Avulsa]", "[Retirada]", "[Entrega]", "idEstrangeiro", "[NFRef", "[Exporta]",
                                "[Compra]", "[IPI001]", "[II001]", "[PISST001]", "[COFINSST001]", "[ISSQN001]",
                                "[Combustivel001]", "[Veiculo001]", "[impostoDevol001]", "[pag001]", "vTroco"})
        EXPECT_EQ(texto.find(ausente), std::string::npos) << ausente;
}

TEST(IniNFeEscrita, ListsAreNumberedWithoutGapsSoNothingWrittenIsLost) {
    TNFe nfe = DocumentoMinimo();
    nfe.Ide.NFref.New().refNFe = "35240512345678000195550010000011111000011111";
    // Three references go in and the middle one is empty. It takes no number, so the third is
    // written as [NFRef002].
    nfe.Ide.NFref.New();  // nothing to say
    nfe.Ide.NFref.New().refCTe = "35240512345678000195570010000000011000000011";
    TProd& prod = nfe.Det.New().Prod;
    prod.cProd = "1";
    prod.NVE.New().NVE = "AA0001";
    prod.NVE.New();
    prod.NVE.New().NVE = "AB0002";              // after an empty code: the layout's list ends there
    prod.detExport.New().nRE = "240000000001";  // indirect export only, no drawback
    // An empty export entry is skipped and the list goes on, unlike the NVE list above, which
    // stops at its first empty code.
    prod.detExport.New();
    prod.detExport.New().nDraw = "20240000002";
    const std::string texto = GerarNFeIni(nfe, "NFe");

    EXPECT_NE(texto.find("[NFRef002]\r\nTipo=CTe\r\n"), std::string::npos);
    EXPECT_EQ(texto.find("[NFRef003]"), std::string::npos);
    // The first three digits are the item's number and the next three the place in the item's own
    // list, so 001001 is the first code of the first item.
    EXPECT_NE(texto.find("[NVE001001]\r\nNVE=AA0001"), std::string::npos);
    EXPECT_EQ(texto.find("[NVE001002]"), std::string::npos);
    EXPECT_NE(texto.find("[detExport001002]\r\nnDraw=20240000002"), std::string::npos);

    // The reader stops at the first number that has no data. Had the writer left [NFRef002] out
    // and written [NFRef003], the second reference would be lost here.
    const TNFe lido = Ler(texto);
    ASSERT_EQ(lido.Ide.NFref.Count(), 2u);
    EXPECT_EQ(lido.Ide.NFref[1].refCTe, nfe.Ide.NFref[2].refCTe);
    ASSERT_EQ(lido.Det[0].Prod.detExport.Count(), 2u);
    EXPECT_EQ(lido.Det[0].Prod.detExport[0].nRE, "240000000001");
    EXPECT_EQ(lido.Det[0].Prod.detExport[1].nDraw, "20240000002");
}

TEST(IniNFeEscrita, GroupsWrittenByTheirSituation) {
    TNFe nfe = DocumentoMinimo();
    // Sections are numbered in the order of these calls: PIS04 is item 001, PIS99 002, PIS03 003,
    // GLP 004, GLP2 005 and MED 006. The checks below rely on that order, so a new item belongs at
    // the end.
    const auto item = [&nfe](const char* codigo) -> TDetCollectionItem& {
        TDetCollectionItem& novo = nfe.Det.New();
        novo.Prod.cProd = codigo;
        return novo;
    };
    item("PIS04").Imposto.PIS.CST = TpcnCstPis::pis04;
    item("PIS99").Imposto.PIS.CST = TpcnCstPis::pis99;
    TDetCollectionItem& qtde = item("PIS03");
    qtde.Imposto.PIS.CST = TpcnCstPis::pis03;
    qtde.Imposto.PISST.qBCProd = Currency(10);  // substitution by quantity, without a base
    TComb& semBases = item("GLP").Prod.comb;
    semBases.cProdANP = 210203001;
    TComb& comBases = item("GLP2").Prod.comb;
    // Only this second fuel item has interstate and consumption bases, so the two ICMS sections
    // are expected for item 005 and not for 004, although both have the same product code.
    comBases.cProdANP = 210203001;
    comBases.ICMSInter.vBCICMSSTDest = Currency(5);
    comBases.ICMSCons.vBCICMSSTCons = Currency(6);
    TmedCollectionItem& med = item("MED").Prod.med.New();
    med.cProdANVISA = "1234567890123";
    med.nLote = "L1";
    nfe.pag.New().vPag = Currency(10);
    nfe.pag.New().vPag = Currency(20);
    // The change belongs to the whole group of payments and not to one of them. The writer puts it
    // in the last section, here pag002.
    nfe.pag.vTroco = Currency(5);
    nfe.exporta.UFSaidaPais = "SP";
    nfe.compra.xPed = "P-1";
    const std::string texto = GerarNFeIni(nfe, "NFe");

    // Returns a section from its header up to the line break before the next one, or "(ausente)",
    // which no section can equal because each begins with "[".
    const auto secao = [&texto](const std::string& nome) {
        // The closing bracket is part of the search, so a name that is only the start of a longer
        // one, such as "pag00", finds nothing.
        const std::size_t inicio = texto.find("[" + nome + "]\r\n");
        if (inicio == std::string::npos) return std::string("(ausente)");
        const std::size_t fim = texto.find("\r\n[", inicio + 1);
        // For the last section `fim` is npos. The length is then larger than what remains, and
        // substr stops at the text's end.
        return texto.substr(inicio, fim - inicio);
    };
    // The situation decides the keys: 04 has its code alone, 99 has both the base with its rate
    // and the quantity with its price, and 03 has the quantity form only.
    EXPECT_EQ(secao("PIS001"), "[PIS001]\r\nCST=04");
    EXPECT_EQ(secao("PIS002"), "[PIS002]\r\nCST=99\r\nvBC=0\r\npPIS=0\r\nqBCProd=0\r\nvAliqProd=0\r\nvPIS=0");
    EXPECT_EQ(secao("PIS003"), "[PIS003]\r\nCST=03\r\nqBCProd=0\r\nvAliqProd=0\r\nvPIS=0");
    // A quantity is enough for the substitution group; item 003 has no base in it.
    EXPECT_NE(secao("PISST003"), "(ausente)");
    EXPECT_NE(secao("Combustivel004"), "(ausente)");
    EXPECT_NE(secao("encerrante004"), "(ausente)");
    EXPECT_EQ(secao("ICMSInter004"), "(ausente)");
    EXPECT_EQ(secao("ICMSCons004"), "(ausente)");
    EXPECT_NE(secao("ICMSInter005"), "(ausente)");
    EXPECT_NE(secao("ICMSCons005"), "(ausente)");
    // Item 001 has no ANP product code, and without fuel data the section is left out.
    EXPECT_EQ(secao("Combustivel001"), "(ausente)");
    // The lot L1 is set on this medicine, yet version 4.0 writes the ANVISA code in its place. The
    // same document is written again below under 3.1, where the lot appears and the code does not.
    EXPECT_EQ(secao("Medicamento006001"),
              "[Medicamento006001]\r\ncProdANVISA=1234567890123\r\nxMotivoIsencao=\r\nvPMC=0");
    EXPECT_EQ(secao("pag002"),
              "[pag002]\r\ntPag=01\r\nxPag=\r\nvPag=20\r\ndPag=\r\nCNPJPag=\r\nUFPag=\r\nindPag=\r\n"
              "tpIntegra=\r\nCNPJ=\r\ntBand=\r\ncAut=\r\nCNPJReceb=\r\nidTermPag=\r\nvTroco=5");
    EXPECT_EQ(secao("pag001").find("vTroco"), std::string::npos);
    EXPECT_NE(secao("Exporta"), "(ausente)");
    EXPECT_NE(secao("Compra"), "(ausente)");

    // Only the version changes; the model is the same, so the writer picks the medicine's keys by
    // the version.
    nfe.infNFe.Versao = 3.1;
    EXPECT_NE(GerarNFeIni(nfe, "NFe").find("[Medicamento006001]\r\nnLote=L1\r\nqLote=0\r\ndFab=\r\ndVal=\r\nvPMC=0"),
              std::string::npos);
}

TEST(IniNFeEscrita, AnInvalidKeyOrAListTooLongForItsCounterWritesNothing) {
    TNFe nfe = DocumentoMinimo();
    nfe.infNFe.ID = "NFe35240512345678000195550010000012341000012345";  // wrong check digit
    // The prefix does not influence whether the key is valid. It only opens the message.
    for (const char* prefixo : {"NFe", "NFCe"}) {
        try {
            GerarNFeIni(nfe, prefixo);
            // Reached only if nothing was thrown. ADD_FAILURE records the failure without
            // throwing, so the catch below does not take it for the expected error.
            ADD_FAILURE() << "no error for an invalid key";
        } catch (const EZORiNFeException& e) {
            EXPECT_EQ(std::string(e.what()), std::string(prefixo) + " Inconsistente para gerar INI. Chave Inválida.");
        }
    }
    // Starts again with a valid key, so that the list is the one reason left for the error.
    nfe = DocumentoMinimo();
    for (int i = 0; i < 10; ++i) nfe.Det.New().Prod.CredPresumido.New().cCredPresumido = "C";
    // The loop above gave each of ten items one credit, which is within the limit. Nine more make
    // ten in the first item, one past what a single digit can number.
    for (int i = 0; i < 9; ++i) nfe.Det[0].Prod.CredPresumido.New().cCredPresumido = "C";
    EXPECT_THROW(GerarNFeIni(nfe, "NFe"), EZORiNFeException);  // a tenth credit has no one-digit number
}

TEST_F(IniNFe, TheDocumentRaisesWithTheConfiguredModelsPrefix) {
    componente.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFCe;
    NotaFiscal& nota = notas.Add();
    nota.NFe().infNFe.ID = "NFe123";
    // The inner catch checks the text of the message and throws again, so that EXPECT_THROW still
    // sees the exception and checks its type.
    EXPECT_THROW(
        {
            try {
                nota.GerarNFeIni();
            } catch (const EZORiNFeException& e) {
                EXPECT_STREQ(e.what(), "NFCe Inconsistente para gerar INI. Chave Inválida.");
                throw;
            }
        },
        EZORiNFeException);
    // A collection without documents gives an empty text and no error.
    EXPECT_EQ(TNotasFiscais(componente).GerarIni(), "");
}

// ---- The reader --------------------------------------------------------------------------------

TEST(IniNFeLeitura, OlderNamesLoadLikeTheCurrentOnesWhichWinWhenBothArePresent) {
    // Sections and keys appear under their older names here, and numbers use a comma in some lines
    // and a dot in others. Both must give the same values as the current form.
    const TNFe antigo =
        Ler("[ide]\nCodigo=77\nNaturezaOperacao=Venda\nNumero=12\nEmissao=06/05/2024 10:15:30\nTipo=0\nFinalidade=4\n"
            "[emit]\nCNPJ=12345678000195\nRazao=Loja\nFantasia=L\nLogradouro=Rua A\nNumero=10\nCidadeCod=3550308\n"
            "Cidade=São Paulo\nUF=SP\nPaisCod=1058\nPais=BRASIL\n"
            "[dest]\nCPF=12345678909\nNomeRazao=Cliente\n"
            "[det001]\nCodigo=A1\nDescricao=Dipirona\nQuantidade=2,5\nValorUnitario=1,10\nValorTotal=2.75\nUnidade=CX\n"
            "[ICMS001]\nCST=00\nOrigem=1\nValorBase=2.75\nAliquota=18\nValor=0.50\n"
            "[DI001001]\nNumeroDI=D-ANTIGA\nnDi=D-NOVA\n"
            "[ISSQN001]\nValorBase=10\nvBC=20\ncMunFG=3550308\n");
    EXPECT_EQ(antigo.Ide.cNF, 77);
    EXPECT_EQ(antigo.Ide.natOp, "Venda");
    EXPECT_EQ(antigo.Ide.nNF, 12);
    EXPECT_EQ(antigo.Ide.dEmi, TDateTime::Encode(2024, 5, 6, 10, 15, 30));
    EXPECT_EQ(antigo.Ide.tpNF, TpcnTipoNFe::tnEntrada);
    EXPECT_EQ(antigo.Ide.finNFe, TpcnFinalidadeNFe::fnDevolucao);
    // The form has no cUF and no cMunFG in [ide]. Both come from [emit]: UF=SP gives 35, and
    // CidadeCod gives the municipality.
    EXPECT_EQ(antigo.Ide.cUF, 35);          // from the issuer's state
    EXPECT_EQ(antigo.Ide.cMunFG, 3550308);  // the issuer's municipality
    EXPECT_EQ(antigo.Emit.xNome, "Loja");
    EXPECT_EQ(antigo.Emit.EnderEmit.nro, "10");
    EXPECT_EQ(antigo.Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(antigo.Dest.xNome, "Cliente");
    ASSERT_EQ(antigo.Det.Count(), 1u);
    const TProd& prod = antigo.Det[0].Prod;
    EXPECT_EQ(prod.nItem, 1);
    EXPECT_EQ(prod.xProd, "Dipirona");
    // "2,5" is 2.5, which is 25000 in ten-thousandths. By the same rule 2.75 is 27500 and 0.50 is
    // 5000 further down.
    EXPECT_EQ(prod.qCom, Currency::FromScaled(25000));
    EXPECT_DOUBLE_EQ(prod.vUnCom, 1.1);
    // The tributary unit, quantity and price follow the commercial ones.
    EXPECT_EQ(prod.uTrib, "CX");
    EXPECT_EQ(prod.qTrib, prod.qCom);
    EXPECT_DOUBLE_EQ(prod.vUnTrib, 1.1);
    const TICMS& icms = antigo.Det[0].Imposto.ICMS;
    // Read from "Origem=1", the older name of the key that the writer calls orig.
    EXPECT_EQ(icms.orig, TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta);
    EXPECT_EQ(icms.vBC, Currency::FromScaled(27500));
    EXPECT_EQ(icms.vICMS, Currency::FromScaled(5000));
    // Two exceptions to "the current name wins": the import declaration and the service base.
    EXPECT_EQ(prod.DI[0].nDi, "D-ANTIGA");
    EXPECT_EQ(antigo.Det[0].Imposto.ISSQN.vBC, Currency(10));

    // Each pair gives two different values, so the result tells which name was used. The current
    // one is first in the text every time, but the DI case above shows that this order does not
    // decide: there the older name wins as well when it comes first, and in [ISSQN001] likewise.
    const TNFe ambos = Ler("[Identificacao]\nnNF=5\nNumero=6\nmod=55\nModelo=65\n[Produto001]\ncProd=N\nCodigo=A\n");
    EXPECT_EQ(ambos.Ide.nNF, 5);
    EXPECT_EQ(ambos.Ide.modelo, 55);
    EXPECT_EQ(ambos.Det[0].Prod.cProd, "N");
}

TEST(IniNFeLeitura, DefaultsForWhatTheFormDoesNotSay) {
    TNFe padrao;
    padrao.Emit.EnderEmit.nro = "SEM NUMERO";
    padrao.Emit.EnderEmit.xCpl = "LOJA";
    // Two cases for a document filled beforehand: nro is present but empty, and xCpl is not in the
    // form at all. Both must keep the values set above.
    const TNFe nfe = Ler("[Identificacao]\nnNF=1\n[Emitente]\nUF=SP\nnro=\n[Produto001]\ncProd=\n", padrao);
    // Without a model in the form the reader assumes 65, the NFC-e, so a form for an NF-e has to
    // say 55.
    EXPECT_EQ(nfe.Ide.modelo, 65);
    EXPECT_EQ(nfe.Ide.serie, 1);
    EXPECT_EQ(nfe.Ide.verProc, "ZORiNFe");
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.0);                   // the configured version
    EXPECT_EQ(nfe.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);  // the configured environment
    EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Emit.EnderEmit.nro, "SEM NUMERO");  // an empty number keeps the document's
    EXPECT_EQ(nfe.Emit.EnderEmit.xCpl, "LOJA");
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
    ASSERT_EQ(nfe.Det.Count(), 1u);  // a present but empty code still makes an item
    EXPECT_EQ(nfe.Det[0].Prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
}

TEST(IniNFeLeitura, ListsAndTheirSentinels) {
    // One form for many lists. A list ends at the first number whose section is missing or lacks
    // the data that its kind needs, and each kind has its own rule for what counts as data.
    const TNFe nfe =
        Ler("[NFref001]\nCNPJ=12345678000195\nnNF=7\n[NFref002]\nIE=ISENTO\nCNPJ=12345678909\n[NFref003]\n"
            "[NFref004]\nrefNFe=3524\n"
            "[NFref005]\n"  // after the empty third, never reached
            "[autXML01]\nCNPJ=22.222.222/0001-91\n[autXML002]\nCPF=123.456.789-09\n"
            "[Produto001]\ncProd=1\n"
            "[Medicamento001001]\nnLote=L310\nqLote=2\ndFab=01/02/2024\n"  // written for layout 3.10
            "[Medicamento001002]\ncProdANVISA=123\n"
            "[PIS001]\nCST=XX\nvPIS=9\n"
            "[ISSQN001]\nvBC=0\nvISSQN=5\n"
            "[pag001]\ntPag=01\nvTroco=2\n[pag002]\ntPag=03\nvTroco=0\n"
            "[Reboque001]\nplaca=FIM\n"  // a value, not the end of the list
            "[Volume001]\nMarca=ACME\n[lacres001001]\nnLacre=S1\n[Lacre001002]\nnLacre=S2\n"
            "[exporta]\nUFSaidaPais=SP\n[compra]\nxCont=C-9\n[forDia001]\ndia=3\nqtde=1.5\n");
    // The third section is empty and ends the list, so the reference in the fourth is not read
    // although it holds a key.
    ASSERT_EQ(nfe.Ide.NFref.Count(), 2u);
    // These sections have no Tipo, so the kind follows from the keys: a CNPJ with a number is an
    // invoice, while the IE in the second makes it a producer's note.
    EXPECT_EQ(nfe.Ide.NFref[0].RefNF.CNPJ, "12345678000195");
    EXPECT_EQ(nfe.Ide.NFref[0].RefNF.nNF, 7);
    EXPECT_EQ(nfe.Ide.NFref[1].RefNFP.CNPJCPF, "12345678909");
    ASSERT_EQ(nfe.autXML.Count(), 2u);
    // Punctuation is removed from the CNPJ and the CPF. The section numbers may have two digits or
    // three, as autXML01 and autXML002 show within one list.
    EXPECT_EQ(nfe.autXML[0].CNPJCPF, "22222222000191");
    EXPECT_EQ(nfe.autXML[1].CNPJCPF, "12345678909");
    ASSERT_EQ(nfe.Det[0].Prod.med.Count(), 2u);  // either kind of medicine keeps the list going
    EXPECT_EQ(nfe.Det[0].Prod.med[0].nLote, "L310");
    EXPECT_EQ(nfe.Det[0].Prod.med[0].dFab, TDateTime::Encode(2024, 2, 1));
    EXPECT_EQ(nfe.Det[0].Prod.med[1].cProdANVISA, "123");
    // An unknown PIS situation reads only its code; a service tax without base is none.
    EXPECT_EQ(nfe.Det[0].Imposto.PIS.CST, TpcnCstPis::pis01);
    // The form says vPIS=9, but with an unknown situation the values are not read and stay at
    // zero.
    EXPECT_TRUE(nfe.Det[0].Imposto.PIS.vPIS.IsZero());
    EXPECT_TRUE(nfe.Det[0].Imposto.ISSQN.vISSQN.IsZero());
    ASSERT_EQ(nfe.pag.Count(), 2u);
    EXPECT_EQ(nfe.pag.vTroco, Currency(2));  // a later zero leaves the change
    ASSERT_EQ(nfe.Transp.Reboque.Count(), 1u);
    EXPECT_EQ(nfe.Transp.Reboque[0].placa, "FIM");
    ASSERT_EQ(nfe.Transp.Vol.Count(), 1u);
    EXPECT_EQ(nfe.Transp.Vol[0].marca, "ACME");
    // The two seals come under different section names, lacres001001 and Lacre001002, and still
    // form one list for the first volume.
    ASSERT_EQ(nfe.Transp.Vol[0].Lacres.Count(), 2u);
    EXPECT_EQ(nfe.Transp.Vol[0].Lacres[1].nLacre, "S2");
    EXPECT_EQ(nfe.exporta.UFSaidaPais, "SP");
    EXPECT_EQ(nfe.compra.xCont, "C-9");
    ASSERT_EQ(nfe.cana.fordia.Count(), 1u);
    EXPECT_EQ(nfe.cana.fordia[0].qtde, Currency::FromScaled(15000));

    // Here Tipo states the kind outright, so it is not worked out from the keys as in the form
    // above.
    const TNFe ecf = Ler("[NFref001]\nTipo=ECF\nmodelo=2C\nnCOO=000123\n");
    EXPECT_EQ(ecf.Ide.NFref[0].RefECF.modelo, TpcnECFModRef::ECFModRef2C);  // the writer's own key
}

TEST(IniNFeLeitura, ValueFormsOfHandWrittenFormsAndEscapes) {
    const TNFe nfe =
        Ler("[Identificacao]\ndhEmi=2024-05-06T10:15:30-03:00\ndhSaiEnt=6/5/2024 11:00\nhSaiEnt=11:00:00\n"
            "natOp=Linha\\x0D\\x0A2 \\xE7 \\x5Cx41\n"
            "[Produto001]\ncProd=1\nqCom=1.234,5\nvProd=3,14159\n");
    // The offset -03:00 is accepted but not applied: the time stays 10:15:30 as written.
    EXPECT_EQ(nfe.Ide.dEmi, TDateTime::Encode(2024, 5, 6, 10, 15, 30));
    // Day and month may have one digit and the seconds may be absent, in which case they are zero.
    EXPECT_EQ(nfe.Ide.dSaiEnt, TDateTime::Encode(2024, 5, 6, 11, 0, 0));
    // A time without a date falls on day zero of TDateTime, 30 December 1899.
    EXPECT_EQ(nfe.Ide.hSaiEnt, TDateTime::Encode(1899, 12, 30, 11, 0, 0));
    // \x0D\x0A gives a line break and \xE7 gives "ç". \x5C gives a backslash, and the x41 after it
    // is not decoded a second time, so the text \x41 survives.
    EXPECT_EQ(nfe.Ide.natOp, "Linha\r\n2 ç \\x41");
    // In "1.234,5" the comma is the last separator and marks the decimals, so the dot is dropped:
    // 1234.5 is 12345000 in ten-thousandths.
    EXPECT_EQ(nfe.Det[0].Prod.qCom, Currency::FromScaled(12345000));  // only the last separator counts
    EXPECT_EQ(nfe.Det[0].Prod.vProd, Currency::FromScaled(31416));    // rounded to four places
}

TEST(IniNFeLeitura, BadInputRaisesAClearError) {
    struct Caso {
        std::string forma;
        std::string mensagem;
    };
    // None of these gets as far as a section. Text that is neither a form nor a file name gets the
    // general message, while something that looks like a path is named in the message.
    const Caso casos[] = {
        {"", "String INI informada não é válida."},
        {std::string(255, 'a'), "String INI informada não é válida."},
        {"<NFe>x</NFe>", "String INI informada não é válida."},
        {"/nao/existe/nota.ini", "Arquivo: /nao/existe/nota.ini não encontrado."},
    };
    for (const Caso& caso : casos) {
        try {
            Ler(caso.forma);
            ADD_FAILURE() << caso.forma;
        } catch (const EZORiNFeException& e) {
            EXPECT_EQ(std::string(e.what()), caso.mensagem);
        }
    }
    // Each form has one value that does not convert, with whatever else is needed for it to be
    // read: cProd makes the item exist, nDi the declaration, and vBC=10 the service tax, which is
    // skipped when its base is zero. The addition stands before its declaration in the text, so
    // the order of sections does not matter.
    const char* conversoes[] = {
        "[Produto001]\ncProd=1\n[LADI001001001]\nnAdicao=1A\n[DI001001]\nnDi=D\n",
        "[Produto001]\ncProd=1\n[ISSQN001]\nvBC=10\ncMunFG=SP\n",
        "[forDia001]\ndia=três\n",
        "[Identificacao]\ndhEmi=31/02/2024\n",
    };
    for (const char* forma : conversoes) EXPECT_THROW(Ler(forma), EConversaoLeitor) << forma;
    // The loop above already requires this form to throw. What counts here is the message, which
    // gives the value, the section and all the names the key is accepted under.
    try {
        Ler("[Identificacao]\ndhEmi=31/02/2024\n");
    } catch (const EConversaoLeitor& e) {
        EXPECT_STREQ(e.what(), "'31/02/2024' não é uma data e hora válida [Identificacao] dhEmi|dEmi|Emissao");
    }
}

TEST(IniNFeLeitura, TheItemsIcmsSituationIsReadAsGivenOrRefusedNeverGuessed) {
    using enum TpcnCSTIcms;
    using enum TpcnCSOSNIcms;
    struct Caso {
        const char* icms;  // the keys of [ICMS001]
        const char* erro;  // the message, or null when the form is read
        TpcnCSTIcms CST;
        TpcnCSOSNIcms CSOSN;
    };
    // A CST that is absent stays at cst00, while one present but empty becomes cstVazio, and that
    // is accepted only together with a filled CSOSN. In the rows with a message the last two
    // values are not compared. "10" is a valid CST but not a valid CSOSN, so neither list of codes
    // stands in for the other.
    const Caso casos[] = {
        {"CST=10part\n", nullptr, cstPart10, csosnVazio},
        {"CSOSN=102\n", nullptr, cst00, csosn102},
        {"CST=\nCSOSN=500\n", nullptr, cstVazio, csosn500},
        {"CSOSN=\n", nullptr, cst00, csosnVazio},  // nothing said: the section is not read
        {"CST=00\nCSOSN=999\n", "'999' não é um código válido [ICMS001] CSOSN", cst00, csosnVazio},
        {"CSOSN=10\n", "'10' não é um código válido [ICMS001] CSOSN", cst00, csosnVazio},
        {"CST=07\n", "'07' não é um código válido [ICMS001] CST", cst00, csosnVazio},
        {"CST=XX\nCSOSN=101\n", "'XX' não é um código válido [ICMS001] CST", cst00, csosnVazio},
        {"CST=\n", "'' não é um código válido [ICMS001] CST", cst00, csosnVazio},
        {"CST=\nCSOSN=\n", "'' não é um código válido [ICMS001] CST", cst00, csosnVazio},
    };
    for (const Caso& caso : casos) {
        const std::string forma = std::string("[Produto001]\ncProd=1\n[ICMS001]\n") + caso.icms;
        // A null message marks a form that must be read, so an exception here is left to fail the
        // test.
        if (caso.erro == nullptr) {
            const TNFe nfe = Ler(forma);
            EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, caso.CST) << caso.icms;
            EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CSOSN, caso.CSOSN) << caso.icms;
            continue;
        }
        try {
            Ler(forma);
            ADD_FAILURE() << caso.icms;
        } catch (const EConversaoLeitor& e) {
            // The whole text is compared, so the message must name the key at fault: with CST=XX
            // and CSOSN=101 it is CST, although the other code is valid.
            EXPECT_STREQ(e.what(), caso.erro) << caso.icms;
        }
    }
}

TEST_F(IniNFe, TheCollectionLoadsAFormOrAFileAndKeepsNoHalfReadDocument) {
    TNFe nfe = DocumentoMinimo();
    nfe.Det.New().Prod.cProd = "X1";
    const std::string forma = GerarNFeIni(nfe, "NFe");
    const std::string arquivo = (pasta.Path() / "nota.ini").string();
    // Binary mode keeps the \r\n of the form as it is on every platform. The stream is a
    // temporary, so it is closed and its content written out at the end of this statement, before
    // the file is loaded below.
    std::ofstream(arquivo, std::ios::binary) << forma;

    ASSERT_TRUE(notas.LoadFromIni(arquivo));
    ASSERT_EQ(notas.Count(), 1u);
    EXPECT_EQ(notas[0].NFe().Det[0].Prod.cProd, "X1");
    EXPECT_NE(notas[0].XMLOriginal().find("<cProd>X1</cProd>"), std::string::npos);  // generated
    // With one document the collection's form is that document's form, with nothing added around
    // it.
    EXPECT_EQ(notas.GerarIni(), notas[0].GerarNFeIni());

    // The date fails while the document is being read. The count below must still be 1: the
    // earlier document stays and the half-read one is not kept.
    EXPECT_THROW(notas.LoadFromIni("[Identificacao]\ndhEmi=ontem\n"), EConversaoLeitor);
    EXPECT_EQ(notas.Count(), 1u);
}

}  // namespace
}  // namespace zori
