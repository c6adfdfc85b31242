// The services address table: the embedded table against the published address lists, the
// lookup rules (versions, redirections, SOAP names) and the replacement file.
#include "component/ZORiNFe.h"
#include "platform/ProgramFolder.h"
#include "tests/support/MensagemDe.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zori {
namespace {

namespace fs = std::filesystem;

// The schemas matter for addresses as well: the version a lookup reports can come from the
// installed file, as with the event message at 1.00.
fs::path SchemaDir() {
    const char* env = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return env ? fs::path(env) : fs::path(QUIRAVEL_TEST_SCHEMA_DIR);
}

// The published lists are optional. The tests that need them look for their file here first and
// skip when it is absent.
fs::path DataDir() {
    const char* env = std::getenv("QUIRAVEL_SHARED_DIR");
    return (env ? fs::path(env) : fs::path(QUIRAVEL_TEST_SHARED_DIR)) / "data";
}

using TLinhaTsv = std::map<std::string, std::string>;

// The first line names the columns, and each later line becomes a map from column name to text. A
// missing file gives an empty list, which the callers catch by checking the size.
std::vector<TLinhaTsv> LerTsv(const fs::path& arquivo) {
    std::ifstream entrada(arquivo);
    std::vector<TLinhaTsv> linhas;
    std::string linha;
    std::vector<std::string> colunas;
    // An empty field in the middle is kept as an empty text, but one after the last tab is lost:
    // "a", tab, "b", tab gives two fields.
    auto dividir = [](const std::string& texto) {
        std::vector<std::string> campos;
        std::stringstream ss(texto);
        std::string campo;
        while (std::getline(ss, campo, '\t')) campos.push_back(campo);
        return campos;
    };
    if (std::getline(entrada, linha)) colunas = dividir(linha);
    while (std::getline(entrada, linha)) {
        const auto campos = dividir(linha);
        TLinhaTsv registro;
        // Stops at the shorter of the two lists. A column missing from a short row is absent from
        // its map, so reading it with at() throws and the test fails instead of comparing with an
        // empty text.
        for (std::size_t i = 0; i < colunas.size() && i < campos.size(); ++i) registro[colunas[i]] = campos[i];
        linhas.push_back(registro);
    }
    return linhas;
}

// The names the component asks for, where the lists use another one.
std::string NomeDoServico(const std::string& nomeNaLista) {
    if (nomeNaLista == "CscNFCe") return "AdministrarCSCNFCe";
    if (nomeNaLista == "RecepcaoEPEC") return "EventoEPEC";
    // Names that are the same in both places pass unchanged.
    return nomeNaLista;
}

// Any code other than "1" counts as the test environment, so an odd value in a list shows up only
// as an address that differs.
TpcnTipoAmbiente Ambiente(const std::string& codigo) {
    return codigo == "1" ? TpcnTipoAmbiente::taProducao : TpcnTipoAmbiente::taHomologacao;
}

class ComponenteComSchemas : public ::testing::Test {
protected:
    void SetUp() override {
        // Needed before any address lookup, because the component also searches the schema of the
        // service and throws when the folder holds none.
        nfe.Configuracoes().Arquivos().SetPathSchemas(SchemaDir().string());
        // Nothing beside the test program may replace the embedded table.
        nfe.Configuracoes().Arquivos().SetIniServicos((pasta.Path() / "nenhum.ini").string());
    }
    quiravel::test::TempFolder pasta;
    TZORiNFe nfe;
};

// ---- The embedded table against the published lists ---------------------------------------

TEST_F(ComponenteComSchemas, EveryStateResolvesEachServiceToThePublishedAddressAndVersion) {
    if (!fs::exists(DataDir() / "sefaz-webservices.tsv")) GTEST_SKIP() << "address lists not present in " << DataDir();
    const auto enderecos = LerTsv(DataDir() / "sefaz-webservices.tsv");
    const auto autorizadores = LerTsv(DataDir() / "sefaz-authorisers.tsv");
    ASSERT_FALSE(enderecos.empty());
    // 54 rows are 27 states times two models. The exact count shows that the list was read
    // completely.
    ASSERT_EQ(autorizadores.size(), 54u);

    int verificados = 0;
    for (const auto& estado : autorizadores) {
        const std::string modelo = estado.at("model") == "65" ? "NFCe" : "NFe";
        // Joins the two lists: a state has no addresses of its own here, only the name of its
        // authoriser, and gets the rows of that authoriser for the same model.
        for (const auto& endereco : enderecos) {
            if (endereco.at("model") != estado.at("model") || endereco.at("authoriser") != estado.at("authoriser"))
                continue;
            const std::string servico = NomeDoServico(endereco.at("service"));
            SCOPED_TRACE(modelo + " " + estado.at("state") + " " + endereco.at("environment") + " " + servico);
            // Declared inside the loop because the lookup overwrites it; a 2.00 left by one
            // service would change what is asked for the next.
            double versao = 4.00;
            std::string url;
            nfe.LerServicoDeParams(modelo, estado.at("state"), Ambiente(endereco.at("environment")), servico, versao,
                                   url);
            EXPECT_EQ(url, endereco.at("url"));
            // Compared as text, since the list writes versions with two decimals and the
            // conversion does the same.
            EXPECT_EQ(nfe.VersaoSchemaDoubleToString(versao), endereco.at("version"));
            ++verificados;
        }
    }
    // 27 states, both environments, both models: every state sees its authoriser's rows.
    EXPECT_GT(verificados, 27 * 2 * 2 * 5);
}

TEST_F(ComponenteComSchemas, EveryNFCeStateHasItsVersion2QRCodeAndConsultationAddress) {
    if (!fs::exists(DataDir() / "nfce-qrcode-urls.tsv")) GTEST_SKIP() << "address lists not present in " << DataDir();
    const auto enderecos = LerTsv(DataDir() / "nfce-qrcode-urls.tsv");
    // Here the 54 rows are 27 states times two environments, as the lists of this kind have no
    // model column to go by.
    ASSERT_EQ(enderecos.size(), 54u);
    for (const auto& linha : enderecos) {
        SCOPED_TRACE(linha.at("state") + " " + linha.at("environment"));
        for (const auto& [servico, coluna] :
             {std::pair{"URL-QRCode", "qrcode_url"}, {"URL-ConsultaNFCe", "url_chave"}}) {
            double versao = 2.00;
            std::string url;
            // Each row is asked twice, once per service, and the pair names the column that holds
            // the expected address.
            nfe.LerServicoDeParams("NFCe", linha.at("state"), Ambiente(linha.at("environment")), servico, versao, url);
            EXPECT_EQ(url, linha.at(coluna));
            EXPECT_EQ(versao, 2.00) << servico;
        }
    }
}

TEST_F(ComponenteComSchemas, StatesOfASharedAuthoriserAreRedirectedAndSVCSectionsServeContingency) {
    double versao = 4.00;
    std::string url;
    // The answer is the address of the shared authoriser although the state asked for is AC, so
    // the redirection happens inside the lookup and the caller does not see it.
    nfe.LerServicoDeParams("NFCe", "AC", TpcnTipoAmbiente::taProducao, "NfeAutorizacao", versao, url);
    EXPECT_EQ(url, "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx");
    EXPECT_EQ(versao, 4.00);

    // Ceará's NFC-e moved to the shared authoriser; its own QR page stays.
    EXPECT_EQ(nfe.LerURLDeParams("NFCe", "CE", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00),
              "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx");

    // Maranhão keeps its own taxpayer registry beside the redirection.
    versao = 4.00;
    nfe.LerServicoDeParams("NFe", "MA", TpcnTipoAmbiente::taProducao, "NfeConsultaCadastro", versao, url);
    // A key in the state's own section goes before the redirection. The version also moves from
    // the 4.00 asked for to the 2.00 of the registry.
    EXPECT_EQ(url, "https://sistemas.sefaz.ma.gov.br/wscadastro/CadConsultaCadastro2?wsdl");
    EXPECT_EQ(versao, 2.00);

    // Contingency: emission type SVC-AN addresses its sections whatever the state.
    nfe.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFe;
    nfe.Configuracoes().Geral().FormaEmissao = TpcnTipoEmissao::teSVCAN;
    nfe.Configuracoes().WebServices().SetUF("MG");
    nfe.Configuracoes().WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    std::string servico, acao;
    // This overload takes model, state, environment and emission type from the configuration.
    // versao still holds 2.00 from the registry lookup and comes back as 4.00, so the value passed
    // in does not decide the result. MG is configured, yet the address is the contingency one.
    nfe.LerServicoDeParams(TLayOut::LayNfeAutorizacao, versao, url, servico, acao);
    EXPECT_EQ(url, "https://hom.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx");
    EXPECT_EQ(versao, 4.00);
}

TEST_F(ComponenteComSchemas, LayoutLookupUsesTheConfiguredModelStateEnvironmentAndVersion) {
    auto& conf = nfe.Configuracoes();
    conf.Geral().ModeloDF = TpcnModeloDF::moNFCe;
    conf.WebServices().SetUF("SP");
    conf.WebServices().Ambiente = TpcnTipoAmbiente::taProducao;
    double versao = 0;
    std::string url, servico, acao;
    // versao goes in as 0, which in the overload that takes names would ask for the bare key; here
    // the wanted version comes from the configuration.
    nfe.LerServicoDeParams(TLayOut::LayNFeEvento, versao, url, servico, acao);
    EXPECT_EQ(url, "https://nfce.fazenda.sp.gov.br/ws/NFeRecepcaoEvento4.asmx");
    // The event message of the installed schema is version 1.00.
    EXPECT_EQ(versao, 1.00);
    EXPECT_EQ(nfe.LerVersaoDeParams(TLayOut::LayNfeStatusServico), "4.00");
    conf.Geral().ModeloDF = TpcnModeloDF::moNFe;
    // The registry query gives 2.00 because consCad_v2.00.xsd is its schema in the installed
    // folder, whatever the configured layout version.
    EXPECT_EQ(nfe.LerVersaoDeParams(TLayOut::LayNfeCadastro), "2.00");
}

// ---- Lookup rules, over a small table ---------------------------------------------------------

class TabelaDeTeste : public ::testing::Test {
protected:
    // Puts one table line in each Params entry and then has LerParamsIni read them. Lines are
    // added at the end, so a second call in one test would extend the first table, not replace it.
    void Tabela(const std::string& texto) {
        std::istringstream linhas(texto);
        std::string linha;
        while (std::getline(linhas, linha)) dfe.Configuracoes().WebServices().Params.push_back(linha);
        dfe.LerParamsIni(false);
    }
    // Model and environment are fixed, so state "XY" reads the section [NFe_XY_H]. versao works
    // both ways: the wanted version goes in and the version of the chosen key comes out.
    std::string Url(std::string_view uf, std::string_view servico, double& versao) {
        std::string url;
        dfe.LerServicoDeParams("NFe", uf, TpcnTipoAmbiente::taHomologacao, servico, versao, url);
        return url;
    }
    // versao is taken by value because Url needs a variable to write to, and callers pass plain
    // numbers. The test:: in the body is required: without it the name would mean this method.
    std::string MensagemDe(std::string_view uf, std::string_view servico, double versao = 4.00) {
        return test::MensagemDe<EZORiDFeException>([&] { Url(uf, servico, versao); });
    }
    TZORiDFe dfe;  // no schema lookup: the base component names no schema
};

TEST_F(TabelaDeTeste, VersionedKeysAreChosenByTheHighestVersionNotAboveTheWantedOne) {
    // The keys differ in letter case, one has no version and one has an empty value, so every rule
    // in the cases below has a line to act on.
    Tabela(
        "[NFe_XY_H]\n"
        "Servico_2.00=http://v2\n"
        "servico_4.00=http://v4\n"
        "Servico=http://sem-versao\n"
        "URL-QRCode_1.00=http://qr1\n"
        "Vazio_1.00=\n"
        "Vazio_3.00=http://vazio3\n");
    struct Caso {
        std::string servico;
        double pedida;
        std::string url;
        double versao;
    };
    // For 3.00 the key of 4.00 is too high, so 2.00 is taken. For 1.00 no versioned key is low
    // enough and the bare key answers, with the wanted version kept.
    const std::vector<Caso> casos{
        {"Servico", 4.00, "http://v4", 4.00},
        {"SERVICO", 3.00, "http://v2", 2.00},  // keys and names compared without case
        {"Servico", 1.00, "http://sem-versao", 1.00},
        {"Servico", 0, "http://sem-versao", 0},  // version 0 reads the bare key
        {"URL-QRCode", 2.00, "http://qr1", 1.00},
        {"Vazio", 2.00, "", 1.00},  // an empty exact key is still the key of its version
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.servico + " " + std::to_string(caso.pedida));
        double versao = caso.pedida;
        // An empty url marks a case that must fail. Vazio asked at 2.00 settles on Vazio_1.00,
        // finds it empty and stops there; Vazio_3.00 is above the wanted version and is not tried.
        if (caso.url.empty()) {
            EXPECT_EQ(MensagemDe("XY", caso.servico, caso.pedida),
                      "URL para o serviço \"Vazio\" não encontrada na sessão \"NFe_XY_H\" no arquivo \"ZORiServicos\"");
            continue;
        }
        EXPECT_EQ(Url("XY", caso.servico, versao), caso.url);
        // A version with no key of its own keeps the wanted one.
        EXPECT_EQ(versao, caso.versao > 0 ? caso.versao : caso.pedida);
    }
}

TEST_F(TabelaDeTeste, RedirectionsAndTheirFailures) {
    // AA and BB point at each other, CC leads to a section with a longer name, DD holds only
    // another service, and EE points at a section that does not exist.
    Tabela(
        "[NFe_AA_H]\nUsar=NFe_BB_H\n"
        "[NFe_BB_H]\nUsar=nfe_aa_h\n"  // back to the first, in other letters
        "[NFe_CC_H]\nUsar=NFe_CC_H_X\n"
        "[NFe_CC_H_X]\nServico_4.00=http://cc\n"
        "[NFe_DD_H]\nOutro_4.00=http://dd\n"
        "[NFe_EE_H]\nUsar=NFe_ZZ_H\n");
    double versao = 4.00;
    // A section whose name contains a visited one is no circle.
    EXPECT_EQ(Url("CC", "Servico", versao), "http://cc");
    // The path is AA, BB and then AA again, recognised in spite of the small letters. The message
    // repeats the name as the Usar line writes it, not as the section heading does.
    EXPECT_EQ(MensagemDe("AA", "Servico"),
              "Redirecionamento circular detectado: Sessão \"nfe_aa_h\" no arquivo \"ZORiServicos\"");
    EXPECT_EQ(MensagemDe("XX", "Servico"), "Sessão \"NFe_XX_H\", não encontrada no arquivo \"ZORiServicos\"");
    // Names the section that was looked for in vain, not EE, which points to it.
    EXPECT_EQ(MensagemDe("EE", "Servico"), "Sessão \"NFe_ZZ_H\", não encontrada no arquivo \"ZORiServicos\"");
    EXPECT_EQ(MensagemDe("DD", "Servico"),
              "URL para o serviço \"Servico\" não encontrada na sessão \"NFe_DD_H\" no arquivo \"ZORiServicos\"");
    // The empty state has a message of its own, so it is refused before a section name is made
    // from it.
    EXPECT_EQ(MensagemDe("", "Servico"), "UF não pode ser vazia");
    std::string url;
    // Section DD does hold this service at 4.00, so the empty model is the only thing left that
    // can make the call fail.
    EXPECT_THROW(dfe.LerServicoDeParams("", "DD", TpcnTipoAmbiente::taHomologacao, "Outro", versao, url),
                 EZORiDFeException);
}

TEST_F(TabelaDeTeste, SoapNamesComeFromTheSectionsNamedByWsdlAndSoapAction) {
    // WSDL and SoapAction hold section names, not values. The SOAP names are then read there under
    // the same service and version key, Servico_4.00.
    Tabela(
        "[NFe_BA_H]\n"
        "Servico_4.00=http://ba\n"
        "WSDL=WSDL_BA\n"
        "SoapAction=SOAP_BA\n"
        "[WSDL_BA]\nServico_4.00=ServicoWsdl\n"
        "[SOAP_BA]\nServico_4.00=http://acao/servico\n"
        "[NFe_SE_H]\nUsar=NFe_BA_H\n");
    double versao = 4.00;
    std::string url, servico, acao;
    // Asked for SE, which has only a redirection: the address and both section names come from BA,
    // so the SOAP names follow the redirection as well.
    dfe.LerServicoDeParams("NFe", "SE", TpcnTipoAmbiente::taHomologacao, "Servico", versao, url, servico, acao);
    EXPECT_EQ(url, "http://ba");
    EXPECT_EQ(servico, "ServicoWsdl");
    EXPECT_EQ(acao, "http://acao/servico");
    EXPECT_EQ(versao, 4.00);
}

// ---- Where the table comes from ------------------------------------------------------------

TEST(TabelaDeServicos, AFileBesideTheProgramReplacesTheEmbeddedTableUnlessItIsEmpty) {
    quiravel::test::TempFolder pasta;
    TZORiNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSchemas(SchemaDir().string());
    // By default the replacement is "ZORiNFeServicos.ini" in the program's folder.
    EXPECT_EQ(fs::path(nfe.Configuracoes().Arquivos().IniServicos()), ProgramFolder() / "ZORiNFeServicos.ini");

    const fs::path vazio = pasta.Path() / "vazio.ini";
    // Holds only blanks and a line end, and this counts as empty: the embedded address is still
    // found below.
    std::ofstream(vazio) << "  \r\n";
    nfe.Configuracoes().Arquivos().SetIniServicos(vazio.string());
    EXPECT_EQ(nfe.LerURLDeParams("NFCe", "SP", TpcnTipoAmbiente::taHomologacao, "URL-QRCode", 2.00),
              "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");

    const fs::path local = pasta.Path() / "ZORiNFeServicos.ini";
    std::ofstream(local) << "[NFCe_SP_H]\r\nNfeAutorizacao_4.00=https://127.0.0.1:8443/autorizacao\r\n";
    nfe.Configuracoes().Arquivos().SetIniServicos(local.string());
    // The lookup above has already filled the component with the embedded table. The old lines are
    // dropped and LerParamsIni reads again, this time from the new file.
    nfe.Configuracoes().WebServices().Params.clear();
    nfe.LerParamsIni(false);
    EXPECT_EQ(nfe.LerURLDeParams("NFCe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeAutorizacao", 4.00),
              "https://127.0.0.1:8443/autorizacao");
    // Replaced completely: the embedded addresses are gone.
    EXPECT_THROW(nfe.LerURLDeParams("NFCe", "SP", TpcnTipoAmbiente::taHomologacao, "URL-QRCode", 2.00),
                 EZORiDFeException);
}

TEST(TabelaDeServicos, ANamedParametersFileIsLoadedAndAMissingOneRefused) {
    quiravel::test::TempFolder pasta;
    TZORiDFe dfe;
    const fs::path arquivo = pasta.Path() / "params.ini";
    std::ofstream(arquivo) << "[NFe_SP_H]\r\nNfeStatusServico_4.00=https://127.0.0.1/status\r\n";
    dfe.Configuracoes().LerParams(arquivo);
    // One entry for the section heading and one for the key; the final line end adds no third.
    // ASSERT is used because the lookup below depends on both.
    ASSERT_EQ(dfe.Configuracoes().WebServices().Params.size(), 2u);
    // LerParams only fills the list of lines. This call makes the table from them, as after
    // filling Params by hand.
    dfe.LerParamsIni(false);
    EXPECT_EQ(dfe.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00),
              "https://127.0.0.1/status");

    try {
        dfe.Configuracoes().LerParams(pasta.Path() / "falta.ini");
        // Reached only when nothing was thrown; without it the test would pass in silence if a
        // missing file were accepted.
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Arquivo de Parâmetro não encontrado: " + (pasta.Path() / "falta.ini").string());
    }
}

TEST(TabelaDeServicos, AnUnknownResourceNameFails) {
    TZORiDFe dfe;  // its resource "ZORiServicos" is not in this program
    // The path does not exist, so no replacement file can step in, and Params is empty too. That
    // leaves the embedded resource as the only source. TabelaDeTeste uses the same base component
    // without this failure because it fills Params first.
    dfe.Configuracoes().Arquivos().SetIniServicos("/nonexistent/x.ini");
    EXPECT_THROW(dfe.LerParamsIni(false), EZORiException);
}

}  // namespace
}  // namespace zori
