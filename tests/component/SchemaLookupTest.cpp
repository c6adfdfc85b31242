// Finding schema files in the installed official folder and in small fixture folders.
#include "component/ZORiNFe.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace zori {
namespace {

namespace fs = std::filesystem;

// The environment variable goes before the folder fixed at build time. The folder must hold the
// official files, because the first test expects their exact names.
fs::path SchemaDir() {
    const char* env = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return env ? fs::path(env) : fs::path(QUIRAVEL_TEST_SCHEMA_DIR);
}

// Gives each test an empty folder and a fresh component. Arquivos has to run before the first
// lookup, since the component keeps the file list it reads from a folder.
class PastaDeSchemas : public ::testing::Test {
protected:
    void Arquivos(std::initializer_list<const char*> nomes) {
        // The bare root element is enough because these lookups go by file name. Each temporary
        // stream closes at the end of its statement, so the file is complete before the next step.
        for (const char* nome : nomes) std::ofstream(pasta.Path() / nome) << "<xs:schema/>";
        nfe.Configuracoes().Arquivos().SetPathSchemas(pasta.Path().string());
    }
    // Drops the folder part. An empty path gives an empty name, so a lookup without a result can
    // be compared with "" in the same table of cases.
    std::string Nome(const std::string& caminho) { return fs::path(caminho).filename().string(); }

    quiravel::test::TempFolder pasta;
    TZORiNFe nfe;
};

TEST(SchemasOficiais, EveryServiceOfTheComponentFindsItsSchemaInTheInstalledFolder) {
    TZORiNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSchemas(SchemaDir().string());
    struct Caso {
        TLayOut layout;
        double pedida;
        const char* arquivo;
        double versao;
    };
    // pedida is the version asked for, versao the one carried by the file that is found. They
    // differ where the installed schema is older: the registry query asks for 4.00 and gets
    // consCad_v2.00.xsd.
    const Caso casos[] = {
        {TLayOut::LayNfeAutorizacao, 4.00, "nfe_v4.00.xsd", 4.00},
        {TLayOut::LayNfeRetAutorizacao, 4.00, "retEnviNFe_v4.00.xsd", 4.00},
        {TLayOut::LayNfeRetRecepcao, 4.00, "consReciNFe_v4.00.xsd", 4.00},
        {TLayOut::LayNfeStatusServico, 4.00, "consStatServ_v4.00.xsd", 4.00},
        {TLayOut::LayNfeConsulta, 4.00, "consSitNFe_v4.00.xsd", 4.00},
        {TLayOut::LayNfeInutilizacao, 4.00, "inutNFe_v4.00.xsd", 4.00},
        {TLayOut::LayNfeCadastro, 4.00, "consCad_v2.00.xsd", 2.00},
        {TLayOut::LayNFeEvento, 4.00, "envEvento_v1.00.xsd", 1.00},
        {TLayOut::LayDistDFeInt, 4.00, "distDFeInt_v1.01.xsd", 1.01},
        {TLayOut::LayNFCeEPEC, 1.00, "eventoEPEC_v1.00.xsd", 1.00},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.arquivo);
        const std::string caminho = nfe.GerarNomeArqSchema(caso.layout, caso.pedida);
        // Stops here on an empty path, because the checks below would only repeat the same
        // failure.
        ASSERT_FALSE(caminho.empty());
        EXPECT_TRUE(fs::is_regular_file(caminho));
        EXPECT_EQ(fs::path(caminho).filename(), caso.arquivo);
        double versao = caso.pedida;
        // versao goes in as the wanted version and comes out as the version of the file found, so
        // it is a copy made anew for each case.
        nfe.AchaArquivoSchema(nfe.NomeServicoToNomeSchema(LayOutToServico(caso.layout)), versao);
        EXPECT_EQ(versao, caso.versao);
    }
    // The event detail schemas the monitor sends: the cancellation.
    const std::string cancelamento = nfe.GerarNomeArqSchemaEvento(TSchemaNFe::schcancNFe, 1.00);
    EXPECT_TRUE(fs::is_regular_file(cancelamento)) << cancelamento;
    double versao = 1.00;
    // The cancellation has its own envelope schema, found by its full name and not through a
    // service name.
    EXPECT_TRUE(fs::is_regular_file(nfe.AchaArquivoSchema("envEventoCancNFe", versao)));
}

TEST_F(PastaDeSchemas, AVersionFallsBackToTheClosestLowerOne) {
    // The .bak file is there to be ignored: if it counted, the request for 3.50 would end at it
    // and not at nfe_v3.10.xsd.
    Arquivos({"nfe_v3.10.xsd", "nfe_v4.00.xsd", "NFE_V3.50.XSD.bak", "outro.xsd"});
    struct Caso {
        double pedida;
        const char* arquivo;
        double versao;
    };
    // The highest version not above the wanted one wins: 3.50 gives 3.10 and 5.00 gives 4.00. A
    // request for 3.00 lies below both files, so the path is empty and the version becomes 0.
    for (const Caso& caso : {Caso{4.00, "nfe_v4.00.xsd", 4.00}, Caso{3.50, "nfe_v3.10.xsd", 3.10},
                             Caso{5.00, "nfe_v4.00.xsd", 4.00}, Caso{3.00, "", 0}}) {
        double versao = caso.pedida;
        EXPECT_EQ(Nome(nfe.AchaArquivoSchema("nfe", versao)), caso.arquivo) << caso.pedida;
        EXPECT_EQ(versao, caso.versao) << caso.pedida;
    }
    // The layout's schema names differ in case from the official files, exact or not.
    double versao = 4.00;
    EXPECT_EQ(Nome(nfe.AchaArquivoSchema("Nfe", versao)), "nfe_v4.00.xsd");
    // Set again before the call because the lookup writes the version it found into this variable.
    versao = 3.50;
    EXPECT_EQ(Nome(nfe.AchaArquivoSchema("NFE", versao)), "nfe_v3.10.xsd");
    // Version 0 looks only for the name without a version.
    versao = 0;
    // The versioned nfe files do not count for version 0, although there are two of them.
    EXPECT_EQ(nfe.AchaArquivoSchema("nfe", versao), "");
    EXPECT_EQ(Nome(nfe.AchaArquivoSchema("Outro", versao)), "outro.xsd");
    // An empty name asks for nothing and keeps the version.
    versao = 4.00;
    EXPECT_EQ(nfe.AchaArquivoSchema("", versao), "");
    // Unlike a failed lookup, which sets the version to 0, an empty name leaves it at 4.00.
    EXPECT_EQ(versao, 4.00);
}

TEST_F(PastaDeSchemas, TheListIsReadOncePerFolder) {
    Arquivos({"nfe_v4.00.xsd"});
    double versao = 4.00;
    const std::string primeiro = nfe.AchaArquivoSchema("nfe", versao);
    EXPECT_EQ(fs::path(primeiro), pasta.Path() / "nfe_v4.00.xsd");

    std::ofstream(pasta.Path() / "consCad_v2.00.xsd") << "<xs:schema/>";
    versao = 2.00;
    // The first lookup has already listed the folder, so the new file stays unknown to this
    // component. Code that adds schemas while running cannot count on their being found.
    EXPECT_EQ(nfe.AchaArquivoSchema("consCad", versao), "") << "a file added later is not seen";

    quiravel::test::TempFolder outra;
    std::ofstream(outra.Path() / "consCad_v2.00.xsd") << "<xs:schema/>";
    // Changing the path makes the same component list again: the name it just missed is now found
    // in the second folder.
    nfe.Configuracoes().Arquivos().SetPathSchemas(outra.Path().string());
    versao = 2.00;
    EXPECT_EQ(fs::path(nfe.AchaArquivoSchema("consCad", versao)), outra.Path() / "consCad_v2.00.xsd");
}

TEST_F(PastaDeSchemas, AFolderWithoutSchemasStopsTheLookupWithItsName) {
    Arquivos({"leiame.txt"});
    double versao = 4.00;
    try {
        // A folder with no schema at all is an error and throws, while a folder that lacks only
        // the wanted schema gives an empty path.
        nfe.AchaArquivoSchema("nfe", versao);
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        // The folder name is taken from the configuration and not from pasta, so the text is
        // compared in the form the component holds.
        EXPECT_EQ(std::string(e.what()),
                  "Nenhum arquivo de Schema encontrado na pasta: \r\n" + nfe.Configuracoes().Arquivos().PathSchemas());
    }
    // The services lookup searches the schema of every service, so it stops too.
    EXPECT_THROW(nfe.LerURLDeParams("NFCe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00),
                 EZORiDFeException);
}

TEST(NomesDeSchema, VersionTextsAndNames) {
    TZORiNFe nfe;
    EXPECT_EQ(nfe.ExtrairVersaoNomeArquivoSchema("x_v4.00"), "4.00");
    // The version ends before the file extension, and a name without a version part gives an empty
    // text.
    EXPECT_EQ(nfe.ExtrairVersaoNomeArquivoSchema("envEvento_v1.00.xsd"), "1.00");
    EXPECT_EQ(nfe.ExtrairVersaoNomeArquivoSchema("x.xsd"), "");
    // A comma is accepted as the decimal mark, but text that is not wholly a number, such as
    // "1.00_1", gives 0.
    EXPECT_EQ(nfe.VersaoSchemaStringToDouble("4,00"), 4.00);
    EXPECT_EQ(nfe.VersaoSchemaStringToDouble("1.00_1"), 0);
    // Versions are written with two decimals, as in the file names. 0 becomes an empty text, in
    // line with the lookup, where version 0 means a name without a version.
    EXPECT_EQ(nfe.VersaoSchemaDoubleToString(3.1), "3.10");
    EXPECT_EQ(nfe.VersaoSchemaDoubleToString(0), "");
    EXPECT_EQ(nfe.NomeServicoToNomeSchema("NfeStatusServico"), "consStatServ");
    // A QR address has no message schema, hence the empty name, for which AchaArquivoSchema leaves
    // the version alone.
    EXPECT_EQ(nfe.NomeServicoToNomeSchema("URL-QRCode"), "");

    nfe.Configuracoes().Arquivos().SetPathSchemas("/schemas");
    nfe.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFCe;
    // No schema folder is set up here: the name is built from the event code, the model and the
    // version without looking for the file. Version 0 gives no name at all.
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1.00), "/schemas/e110140NFCe_v1.00.xsd");
    EXPECT_EQ(nfe.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 0), "");
}

TEST(NomesDeSchema, AnXmlTextIsClassifiedByItsFirstTellingElement) {
    TZORiNFe nfe;
    struct Caso {
        const char* xml;
        TSchemaNFe schema;
    };
    // In the first case infNFe comes before infEvento and decides. Events are told apart by
    // tpEvento, with the spaces around " 110111 " ignored, and a text without a known element
    // counts as an invoice.
    for (const Caso& caso : {
             Caso{"<NFe><infNFe/><infEvento/></NFe>", TSchemaNFe::schNfe},
             Caso{"<x><infInut/></x>", TSchemaNFe::schInutNFe},
             Caso{"<e><infEvento><tpEvento> 110111 </tpEvento></infEvento></e>", TSchemaNFe::schEnvEventoCancNFe},
             Caso{"<e><infEvento><tpEvento>210240</tpEvento></infEvento></e>", TSchemaNFe::schEnvConfRecebto},
             Caso{"<e><infEvento><tpEvento>110140</tpEvento></infEvento></e>", TSchemaNFe::schEnvEPEC},
             Caso{"<e><infEvento><tpEvento>110110</tpEvento></infEvento></e>", TSchemaNFe::schEnvCCe},
             Caso{"<outro/>", TSchemaNFe::schNfe},
         })
        EXPECT_EQ(nfe.IdentificaSchema(caso.xml), caso.schema) << caso.xml;
}

}  // namespace
}  // namespace zori
