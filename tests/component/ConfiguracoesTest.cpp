// The configuration tree: defaults, setters that correct their input, the settings that
// reach the security layer at once, the scrambled password, copying and the INI form.
#include "component/ZORiNFe.h"
#include "platform/Base64.h"
#include "platform/StrCrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace zori {
namespace {

// These values are more than a starting point: reading an INI file keeps the current value for a
// key the file lacks, so on a fresh root a changed default also changes what an older file without
// that key means.
TEST(Configuracoes, AFreshNFeRootHasTheDocumentedDefaults) {
    TZORiNFe nfe;
    const auto& conf = nfe.Configuracoes();
    EXPECT_EQ(conf.Geral().ModeloDF, TpcnModeloDF::moNFe);
    // The model's code is derived from the enumeration and is not its ordinal: the INI form stores
    // moNFCe as 1, while its code is 65.
    EXPECT_EQ(conf.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(conf.Geral().VersaoDF, TpcnVersaoDF::ve400);
    EXPECT_EQ(conf.Geral().VersaoQRCode, TpcnVersaoQrCode::veqr200);
    EXPECT_EQ(conf.Geral().FormaEmissaoCodigo(), 1);
    EXPECT_EQ(conf.Geral().SSLLib(), TSSLLib::libNone);
    EXPECT_EQ(conf.Geral().SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(conf.Geral().SSLHttpLib(), TSSLHttpLib::httpNone);
    EXPECT_EQ(conf.Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    EXPECT_EQ(conf.WebServices().UF(), "SP");
    EXPECT_EQ(conf.WebServices().UFCodigo(), 35);
    EXPECT_EQ(conf.WebServices().Ambiente, TpcnTipoAmbiente::taHomologacao);
    // The code again differs from the stored ordinal: the INI form writes taProducao as 0, and
    // test mode, the other member, has code 2.
    EXPECT_EQ(conf.WebServices().AmbienteCodigo(), 2);
    EXPECT_EQ(conf.WebServices().Tentativas(), 5);
    EXPECT_EQ(conf.WebServices().IntervaloTentativas(), 1000u);
    EXPECT_EQ(conf.WebServices().TimeOut(), 5000);
    EXPECT_EQ(conf.WebServices().SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(conf.WebServices().QuebradeLinha, "|");
    EXPECT_EQ(conf.WebServices().ResourceName, "ZORiNFeServicos");
    EXPECT_EQ(conf.SessaoIni, "NFe");
    EXPECT_TRUE(conf.Certificados().VerificarValidade);
    EXPECT_EQ(nfe.SSL().NameSpaceURI(), "http://www.portalfiscal.inf.br/nfe");
}

TEST(Configuracoes, SettersCorrectOrIgnoreTheirInput) {
    TConfiguracoesNFe conf;
    auto& ws = conf.WebServices();
    // SP is also the default, so this pair shows only that neither the lower case text nor the
    // unknown state ends up stored as typed. MG then proves that a valid state is taken, and that
    // the numeric code follows it without being set.
    ws.SetUF("sp");
    ws.SetUF("XX");
    EXPECT_EQ(ws.UF(), "SP");
    ws.SetUF("MG");
    EXPECT_EQ(ws.UF(), "MG");
    EXPECT_EQ(ws.UFCodigo(), 31);

    // Zero and negative counts both leave 5, the default, so a retry loop cannot be configured to
    // make no attempt at all.
    for (int tentativas : {0, -3}) {
        ws.SetTentativas(tentativas);
        EXPECT_EQ(ws.Tentativas(), 5);
    }
    // An interval of 200 is too short and leaves 1000 in force, while 3000 is taken as given.
    ws.SetIntervaloTentativas(200);
    EXPECT_EQ(ws.IntervaloTentativas(), 1000u);
    ws.SetIntervaloTentativas(3000);
    EXPECT_EQ(ws.IntervaloTentativas(), 3000u);

    auto& geral = conf.Geral();
    // The identifier is kept as six digits. "1" is padded on the left to "000001", "1234567" keeps
    // its first six digits and not its last, text that is no number and negative numbers give
    // "000000", and a value already in form passes unchanged, so setting it twice does no harm.
    for (const auto& [entrada, guardado] :
         {std::pair{"1", "000001"}, {"A1", "000000"}, {"1234567", "123456"}, {"-4", "000000"}, {"000002", "000002"}}) {
        geral.SetIdCSC(entrada);
        EXPECT_EQ(geral.IdCSC(), guardado) << entrada;
    }
    geral.SetCSC("  ABC123  ");
    EXPECT_EQ(geral.CSC(), "ABC123");

    // A template without any marker would hide the message itself, so the default one stays in
    // force. A single %MSG% is enough for a custom text to be kept.
    geral.SetFormatoAlerta("sem marcadores");
    EXPECT_EQ(geral.FormatoAlerta(), "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    geral.SetFormatoAlerta("só %MSG%");
    EXPECT_EQ(geral.FormatoAlerta(), "só %MSG%");

    // Serial numbers are often pasted with blanks between groups. Spaces and the tab are dropped,
    // inside as well as at the ends, and the letters are put in upper case.
    conf.Certificados().SetNumeroSerie(" 0a1b 2c3d\t");
    EXPECT_EQ(conf.Certificados().NumeroSerie(), "0A1B2C3D");

    conf.Geral().ModeloDF = TpcnModeloDF::moNFCe;
    EXPECT_EQ(conf.Geral().ModeloDFCodigo(), 65);
}

TEST(Configuracoes, BackEndPresetsAndCustomCombinationsReachTheSecurityLayer) {
    TZORiNFe nfe;
    auto& geral = nfe.Configuracoes().Geral();
    // One preset chooses all three back ends, and each choice must show both in the settings and
    // in the layer, because the layer holds its own copies.
    geral.SetSSLLib(TSSLLib::libCapicom);
    EXPECT_EQ(geral.SSLCryptLib(), TSSLCryptLib::cryCapicom);
    EXPECT_EQ(geral.SSLHttpLib(), TSSLHttpLib::httpWinINet);
    EXPECT_EQ(geral.SSLXmlSignLib(), TSSLXmlSignLib::xsMsXmlCapicom);
    EXPECT_EQ(nfe.SSL().SSLCryptLib(), TSSLCryptLib::cryCapicom);
    EXPECT_EQ(nfe.SSL().SSLHttpLib(), TSSLHttpLib::httpWinINet);
    EXPECT_EQ(nfe.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsMsXmlCapicom);

    // Changing one part breaks the match with the preset, so the preset reads as libCustom.
    // Putting WinINet back restores the exact Capicom combination, and the preset's name returns
    // although nobody set it: it follows from the three parts.
    geral.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libCustom);
    EXPECT_EQ(nfe.SSL().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    geral.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libCapicom);

    // Asking for libCustom changes no part. It is still reported as libCustom although the parts
    // match the Capicom preset, so the name is not simply worked out from them on each read.
    geral.SetSSLLib(TSSLLib::libCustom);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libCustom);
    EXPECT_EQ(geral.SSLCryptLib(), TSSLCryptLib::cryCapicom);

    geral.SetSSLLib(TSSLLib::libOpenSSL);
    EXPECT_EQ(nfe.SSL().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(nfe.SSL().SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(nfe.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsXmlSec);
}

TEST(Configuracoes, TransportAndCertificateSettingsReachTheSecurityLayerAtOnce) {
    TZORiNFe nfe;
    // The component exists before any of these calls, and nothing is called between the setters
    // and the checks, so each setter must pass its value on by itself.
    auto& ws = nfe.Configuracoes().WebServices();
    ws.SetProxyHost("proxy.loja");
    ws.SetProxyPort("3128");
    ws.SetProxyUser("caixa");
    ws.SetProxyPass("segredo");
    ws.SetTimeOut(15000);
    ws.SetTimeOutPorThread(true);
    ws.SetSSLType(TSSLType::LT_TLSv1_1);
    EXPECT_EQ(nfe.SSL().ProxyHost(), "proxy.loja");
    EXPECT_EQ(nfe.SSL().ProxyPort(), "3128");
    EXPECT_EQ(nfe.SSL().ProxyUser(), "caixa");
    EXPECT_EQ(nfe.SSL().ProxyPass(), "segredo");
    EXPECT_EQ(nfe.SSL().TimeOut(), 15000);
    EXPECT_TRUE(nfe.SSL().TimeOutPorThread());
    EXPECT_EQ(nfe.SSL().SSLType(), TSSLType::LT_TLSv1_1);

    auto& cert = nfe.Configuracoes().Certificados();
    cert.SetNumeroSerie("ab cd 01");
    EXPECT_EQ(nfe.SSL().NumeroSerie(), "ABCD01");
    // The source set last wins in the layer: bytes clear the serial number.
    cert.SetDadosPFX(std::string("\x30\x82\x01\x00", 4));
    // The length 4 is given because the last byte is zero: a string built from the literal alone
    // would stop after three bytes, and the check would miss data cut at a zero.
    EXPECT_EQ(nfe.SSL().DadosPFX(), std::string("\x30\x82\x01\x00", 4));
    EXPECT_EQ(nfe.SSL().NumeroSerie(), "");
    cert.SetArquivoPFX("/certs/loja.pfx");
    EXPECT_EQ(nfe.SSL().ArquivoPFX(), "/certs/loja.pfx");
    EXPECT_EQ(nfe.SSL().DadosPFX(), "");
    // Back to an earlier source, which the group still holds: it reaches the layer again.
    cert.SetDadosPFX(std::string("\x30\x82\x01\x00", 4));
    EXPECT_EQ(nfe.SSL().DadosPFX(), std::string("\x30\x82\x01\x00", 4));
    EXPECT_EQ(nfe.SSL().ArquivoPFX(), "");
    // The group has held ABCD01 since the first call, which was given as "ab cd 01". A setter that
    // skipped equal values would therefore leave the PFX bytes in force in the layer. The password
    // setter, tested next, does skip them.
    cert.SetNumeroSerie("ABCD01");
    EXPECT_EQ(nfe.SSL().NumeroSerie(), "ABCD01");
    EXPECT_EQ(nfe.SSL().DadosPFX(), "");
}

TEST(Configuracoes, ThePasswordReachesTheLayerOnlyWhenItChanges) {
    TZORiNFe nfe;
    auto& cert = nfe.Configuracoes().Certificados();
    cert.SetSenha("senha1");
    EXPECT_EQ(nfe.SSL().Senha(), "senha1");
    nfe.SSL().SetSenha("outra");  // so that a second write would show
    // The comparison is made with the password the group holds, not with the layer's. The group
    // still has "senha1", so the layer keeps "outra", even though the two now differ.
    cert.SetSenha("senha1");
    EXPECT_EQ(nfe.SSL().Senha(), "outra");
    cert.SetSenha("senha2");
    EXPECT_EQ(nfe.SSL().Senha(), "senha2");
    // An empty password must come back as empty and not as some scrambled remainder of the
    // previous one.
    cert.SetSenha("");
    EXPECT_EQ(cert.Senha(), "");
    // These characters take two or three bytes each in UTF-8, so scrambling and restoring must
    // work on whole bytes, including those above 127.
    cert.SetSenha("ação€");
    EXPECT_EQ(cert.Senha(), "ação€");
}

TEST(Configuracoes, ThePasswordIsNeverHeldInClearInTheSettingsObject) {
    TConfiguracoesNFe conf;
    const std::string senha = "Pfx#2024x";  // short: a plain string would keep it inline
    conf.Certificados().SetSenha(senha);
    const auto& grupo = conf.Certificados();
    const char* bytes = reinterpret_cast<const char*>(&grupo);
    // The object's memory is copied with its size, since it contains zero bytes that would end a
    // plain C string early and leave most of it unsearched.
    const std::string memoria(bytes, sizeof grupo);
    EXPECT_EQ(memoria.find(senha), std::string::npos);
    // Reading the password back shows that it was hidden and not lost; without this check, a
    // setter that stored nothing would pass the search above.
    EXPECT_EQ(grupo.Senha(), senha);
}

TEST(Configuracoes, WithoutAnOwnerNothingIsMirrored) {
    TConfiguracoesNFe conf;
    // A settings root created on its own has no layer to write to. Each group's setter must test
    // for that and still store its value, so one setter from each of the three mirrored groups is
    // called here.
    EXPECT_EQ(conf.SSLEspelho(), nullptr);
    conf.Geral().SetSSLLib(TSSLLib::libOpenSSL);
    conf.WebServices().SetTimeOut(1);
    conf.Certificados().SetSenha("x");
    EXPECT_EQ(conf.Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(conf.WebServices().TimeOut(), 1);
    EXPECT_EQ(conf.Certificados().Senha(), "x");
}

// A root whose every setting differs from the defaults.
void PreencherTudo(TConfiguracoesNFe& conf) {
    // The copy and INI tests share this filling. A value equal to its default would hide a setting
    // that was never copied or read, so a new setting needs a distinct value here, a check in
    // EsperarTudo and, if it is stored, a row in the expected INI listing.
    auto& geral = conf.Geral();
    // The three back ends are set one by one to a mix that matches no preset, which is why
    // EsperarTudo expects libCustom. A preset would let a lost part go unnoticed if the other two
    // restored it.
    geral.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    geral.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    geral.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    geral.FormaEmissao = TpcnTipoEmissao::teOffLine;
    geral.Salvar = false;
    geral.ExibirErroSchema = false;
    geral.SetFormatoAlerta("%MSG%!");
    geral.RetirarAcentos = false;
    geral.RetirarEspacos = false;
    geral.IdentarXML = true;
    geral.ValidarDigest = false;
    geral.ModeloDF = TpcnModeloDF::moNFCe;
    geral.VersaoDF = TpcnVersaoDF::ve310;
    geral.AtualizarXMLCancelado = true;
    geral.SetIdCSC("7");
    geral.SetCSC("TOKEN");
    geral.VersaoQRCode = TpcnVersaoQrCode::veqr100;
    geral.CamposFatObrigatorios = false;
    geral.ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSempre;
    geral.ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtSomenteProducao;

    auto& ws = conf.WebServices();
    ws.SetUF("RS");
    ws.Ambiente = TpcnTipoAmbiente::taProducao;
    ws.Visualizar = true;
    ws.SetProxyHost("proxy");
    ws.SetProxyPort("8080");
    ws.SetProxyUser("u");
    ws.SetProxyPass("p@ss");
    ws.AguardarConsultaRet = 2500;
    ws.SetTentativas(9);
    ws.SetIntervaloTentativas(4000);
    ws.AjustaAguardaConsultaRet = true;
    ws.Salvar = true;
    ws.SetTimeOut(20000);
    ws.SetTimeOutPorThread(true);
    ws.SetSSLType(TSSLType::LT_TLSv1_3);
    ws.QuebradeLinha = ";";
    ws.TimeZoneConf.SetModo(TTimeZoneModoDeteccao::tzManual);
    ws.TimeZoneConf.SetTimeZone("-04:00");

    auto& cert = conf.Certificados();
    // The layer keeps only the last certificate source, but the group keeps them all, so the
    // serial number, the address and the file can be set together here and all be expected back.
    cert.SetNumeroSerie("ABC");
    cert.SetURLPFX("https://127.0.0.1/c.pfx");
    cert.SetArquivoPFX("/tmp/c.pfx");
    cert.SetSenha("certsenha");
    cert.VerificarValidade = false;

    auto& arq = conf.Arquivos();
    arq.SetPathSalvar("/dados/salvar");
    arq.SetPathSchemas("/dados/schemas");
    arq.SetIniServicos("/dados/servicos.ini");
    arq.Salvar = false;
    arq.AdicionarLiteral = true;
    arq.SepararPorCNPJ = true;
    arq.SepararPorIE = true;
    arq.SepararPorModelo = true;
    arq.SepararPorAno = true;
    arq.SetSepararPorDia(true);
    arq.DownloadDFe.PathDownload = "/dados/down";
    arq.DownloadDFe.SepararPorNome = true;
    arq.EmissaoPathNFe = true;
    arq.SalvarEvento = true;
    arq.SalvarApenasNFeProcessadas = true;
    arq.NormatizarMunicipios = true;
    arq.PathNFe = "/dados/nfe";
    arq.PathInu = "/dados/inu";
    arq.PathEvento = "/dados/evento";
    arq.PathArquivoMunicipios = "/dados/mun.txt";

    conf.RespTec().IdCSRT = 3;
    conf.RespTec().CSRT = "CSRT123";
}

void EsperarTudo(const TConfiguracoesNFe& conf) {
    // The checks are EXPECT and not ASSERT, so a single run reports all the settings that were
    // lost, not just the first.
    const auto& geral = conf.Geral();
    EXPECT_EQ(geral.SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(geral.SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(geral.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(geral.SSLLib(), TSSLLib::libCustom);
    EXPECT_EQ(geral.FormaEmissao, TpcnTipoEmissao::teOffLine);
    EXPECT_FALSE(geral.Salvar);
    EXPECT_FALSE(geral.ExibirErroSchema);
    EXPECT_EQ(geral.FormatoAlerta(), "%MSG%!");
    EXPECT_FALSE(geral.RetirarAcentos);
    EXPECT_FALSE(geral.RetirarEspacos);
    EXPECT_TRUE(geral.IdentarXML);
    EXPECT_FALSE(geral.ValidarDigest);
    EXPECT_EQ(geral.ModeloDF, TpcnModeloDF::moNFCe);
    EXPECT_EQ(geral.VersaoDF, TpcnVersaoDF::ve310);
    EXPECT_TRUE(geral.AtualizarXMLCancelado);
    EXPECT_EQ(geral.IdCSC(), "000007");
    EXPECT_EQ(geral.CSC(), "TOKEN");
    EXPECT_EQ(geral.VersaoQRCode, TpcnVersaoQrCode::veqr100);
    EXPECT_FALSE(geral.CamposFatObrigatorios);
    EXPECT_EQ(geral.ForcarGerarTagRejeicao938, TForcarGeracaoTag::fgtSempre);
    EXPECT_EQ(geral.ForcarGerarTagRejeicao906, TForcarGeracaoTag::fgtSomenteProducao);

    const auto& ws = conf.WebServices();
    EXPECT_EQ(ws.UF(), "RS");
    // The code is never set or stored by itself; it shows that the state arrived in a form the
    // lookup recognises.
    EXPECT_EQ(ws.UFCodigo(), 43);
    EXPECT_EQ(ws.Ambiente, TpcnTipoAmbiente::taProducao);
    EXPECT_TRUE(ws.Visualizar);
    EXPECT_EQ(ws.ProxyHost(), "proxy");
    EXPECT_EQ(ws.ProxyPort(), "8080");
    EXPECT_EQ(ws.ProxyUser(), "u");
    EXPECT_EQ(ws.ProxyPass(), "p@ss");
    EXPECT_EQ(ws.AguardarConsultaRet, 2500u);
    EXPECT_EQ(ws.Tentativas(), 9);
    EXPECT_EQ(ws.IntervaloTentativas(), 4000u);
    EXPECT_TRUE(ws.AjustaAguardaConsultaRet);
    EXPECT_TRUE(ws.Salvar);
    EXPECT_EQ(ws.TimeOut(), 20000);
    EXPECT_TRUE(ws.TimeOutPorThread());
    EXPECT_EQ(ws.SSLType(), TSSLType::LT_TLSv1_3);
    EXPECT_EQ(ws.QuebradeLinha, ";");
    EXPECT_EQ(ws.TimeZoneConf.Modo(), TTimeZoneModoDeteccao::tzManual);
    EXPECT_EQ(ws.TimeZoneConf.TimeZone(), "-04:00");

    const auto& cert = conf.Certificados();
    EXPECT_EQ(cert.NumeroSerie(), "ABC");
    EXPECT_EQ(cert.URLPFX(), "https://127.0.0.1/c.pfx");
    EXPECT_EQ(cert.ArquivoPFX(), "/tmp/c.pfx");
    EXPECT_EQ(cert.Senha(), "certsenha");
    EXPECT_FALSE(cert.VerificarValidade);

    const auto& arq = conf.Arquivos();
    // The two folder setters add the closing slash, so "/dados/salvar" reads back as
    // "/dados/salvar/". Plain fields such as PathNFe stay exactly as assigned.
    EXPECT_EQ(arq.PathSalvar(), "/dados/salvar/");
    EXPECT_EQ(arq.PathSchemas(), "/dados/schemas/");
    EXPECT_EQ(arq.IniServicos(), "/dados/servicos.ini");
    EXPECT_FALSE(arq.Salvar);
    EXPECT_TRUE(arq.AdicionarLiteral);
    EXPECT_TRUE(arq.SepararPorCNPJ);
    EXPECT_TRUE(arq.SepararPorIE);
    EXPECT_TRUE(arq.SepararPorModelo);
    EXPECT_TRUE(arq.SepararPorAno);
    // PreencherTudo never sets the month: turning on the split by day turns it on too, because day
    // folders only make sense inside month folders.
    EXPECT_TRUE(arq.SepararPorMes());
    EXPECT_TRUE(arq.SepararPorDia());
    EXPECT_EQ(arq.DownloadDFe.PathDownload, "/dados/down");
    EXPECT_TRUE(arq.DownloadDFe.SepararPorNome);
    EXPECT_TRUE(arq.EmissaoPathNFe);
    EXPECT_TRUE(arq.SalvarEvento);
    EXPECT_TRUE(arq.SalvarApenasNFeProcessadas);
    EXPECT_TRUE(arq.NormatizarMunicipios);
    EXPECT_EQ(arq.PathNFe, "/dados/nfe");
    EXPECT_EQ(arq.PathInu, "/dados/inu");
    EXPECT_EQ(arq.PathEvento, "/dados/evento");
    EXPECT_EQ(arq.PathArquivoMunicipios, "/dados/mun.txt");

    EXPECT_EQ(conf.RespTec().IdCSRT, 3);
    EXPECT_EQ(conf.RespTec().CSRT, "CSRT123");
}

TEST(Configuracoes, AssignCopiesEverySetting) {
    TConfiguracoesNFe origem;
    PreencherTudo(origem);
    // The two lists are filled here and not in PreencherTudo, which the INI tests also use and
    // whose listing has no rows for them. They are checked by their element counts below.
    origem.Arquivos().OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opIE;
    origem.WebServices().Params = {"[NFe_SP_H]", "X_4.00=y"};

    // The source has no layer behind it and the destination does. The layer values checked at the
    // end can therefore come only from Assign passing them through the destination's own mirror,
    // which it must not replace with the source's null one.
    TZORiNFe nfe;
    TConfiguracoes& destino = nfe.Configuracoes();  // through the base type: the NF-e parts still arrive
    destino.Assign(origem);
    EsperarTudo(nfe.Configuracoes());
    EXPECT_EQ(nfe.Configuracoes().Arquivos().OrdenacaoPath.Count(), 1u);
    EXPECT_EQ(nfe.Configuracoes().WebServices().Params.size(), 2u);
    // And the copy reached the security layer.
    EXPECT_EQ(nfe.SSL().Senha(), "certsenha");
    EXPECT_EQ(nfe.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(nfe.SSL().ProxyPass(), "p@ss");
    EXPECT_EQ(nfe.SSL().TimeOut(), 20000);
}

TEST(Configuracoes, TheIniFormRoundTripsEverySettingWithPasswordsScrambled) {
    TConfiguracoesNFe origem;
    PreencherTudo(origem);
    // The key is not written to the file, so the root that reads must be given the same one before
    // LerIni, or it could not recover the two passwords.
    origem.ChaveCryptINI = "chave-da-loja";
    TMemIniFile ini;
    origem.GravarIni(ini);

    // Neither password is in the file in clear nor merely Base64-encoded.
    for (const auto& [secao, chave, senha] :
         {std::tuple{"DFe", "Senha", "certsenha"}, std::tuple{"Proxy", "Senha", "p@ss"}}) {
        const std::string gravada = ini.ReadString(secao, chave, "");
        // An empty value would satisfy both checks below, so it is ruled out first.
        EXPECT_FALSE(gravada.empty());
        EXPECT_EQ(gravada.find(senha), std::string::npos);
        EXPECT_NE(gravada, EncodeBase64(senha));
    }
    // This key's name does not resemble its setting: it holds ForcarGerarTagRejeicao938, and 3 is
    // the ordinal of fgtSempre.
    EXPECT_EQ(ini.ReadString("NFe", "TagNT2018005", ""), "3");
    // Three groups have a Salvar setting and share this section, so their keys differ by suffix:
    // SalvarGer, SalvarWS and SalvarArq.
    EXPECT_EQ(ini.ReadString("NFe", "SalvarGer", ""), "0");

    TConfiguracoesNFe lida;
    lida.ChaveCryptINI = "chave-da-loja";
    lida.LerIni(ini);
    EsperarTudo(lida);
}

TEST(Configuracoes, WithoutAnIniKeyTheCertificatePasswordIsOnlyBase64) {
    TConfiguracoesNFe conf;
    conf.Certificados().SetSenha("abc");
    TMemIniFile ini;
    conf.GravarIni(ini);
    // With no key the stored text for "abc" is "YWJj", which anyone can decode. The reading root
    // must have no key either, so that it takes the text as Base64 only.
    EXPECT_EQ(ini.ReadString("DFe", "Senha", ""), EncodeBase64("abc"));
    TConfiguracoesNFe lida;
    lida.LerIni(ini);
    EXPECT_EQ(lida.Certificados().Senha(), "abc");
}

TEST(Configuracoes, ABaseRootWithoutSectionWritesOnlyTheSharedSections) {
    TConfiguracoes conf;
    TMemIniFile ini;
    conf.GravarIni(ini);
    auto secoes = ini.ReadSections();
    // Only the set of sections matters here, so the result does not depend on the order in which
    // they were written.
    std::sort(secoes.begin(), secoes.end());
    EXPECT_EQ(secoes, (std::vector<std::string>{"DFe", "Proxy"}));
}

// Every (section, key, value) of an INI text, in the order written.
using TEntradaIni = std::tuple<std::string, std::string, std::string>;
// The keys come from the file's own listing, so the empty default is never what makes a row look
// empty: an empty value here was really written as empty.
std::vector<TEntradaIni> EntradasDe(const TMemIniFile& ini) {
    std::vector<TEntradaIni> entradas;
    for (const std::string& secao : ini.ReadSections())
        for (const std::string& chave : ini.ReadSection(secao))
            entradas.emplace_back(secao, chave, ini.ReadString(secao, chave, ""));
    return entradas;
}

std::vector<TEntradaIni> EntradasGravadas(const TConfiguracoes& conf) {
    TMemIniFile ini;
    conf.GravarIni(ini);
    return EntradasDe(ini);
}

// The INI text is what a store keeps between versions: each key's name, section and value
// form must stay as they are, which a round trip alone cannot show.
TEST(Configuracoes, TheIniFormWritesEveryKeyUnderItsNameAndSection) {
    TConfiguracoesNFe conf;
    PreencherTudo(conf);
    // PreencherTudo sets no certificate bytes, so they are added for the DadosPFX row. The five
    // bytes, one of them above 127, are stored as Base64 text.
    conf.Certificados().SetDadosPFX(std::string("\x30\x82PFX", 5));
    // Scrambling adds nothing random, so a fixed key gives the same text on every run and the
    // table can hold both Senha rows literally. A change to the method would show here even if a
    // round trip still passed.
    conf.ChaveCryptINI = "chave-da-loja";
    // Enumerations are stored as ordinals and booleans as 0 or 1, so a member inserted in the
    // middle of an enumeration would change the meaning of files already written. The SSLLib
    // preset has no row, since it follows from the three back ends.
    const std::vector<TEntradaIni> esperado{
        {"DFe", "SSLCryptLib", "1"},
        {"DFe", "SSLHttpLib", "2"},
        {"DFe", "SSLXmlSignLib", "4"},
        {"DFe", "UF", "RS"},
        {"DFe", "TimeZone.Modo", "2"},
        {"DFe", "TimeZone.Str", "-04:00"},
        {"DFe", "URLPFX", "https://127.0.0.1/c.pfx"},
        {"DFe", "ArquivoPFX", "/tmp/c.pfx"},
        {"DFe", "DadosPFX", "MIJQRlg="},
        {"DFe", "Senha", "nwwXEIY/hH8M"},
        {"DFe", "NumeroSerie", "ABC"},
        {"DFe", "VerificarValidade", "0"},
        {"NFe", "FormaEmissao", "8"},
        {"NFe", "SalvarGer", "0"},
        {"NFe", "ExibirErroSchema", "0"},
        {"NFe", "FormatoAlerta", "%MSG%!"},
        {"NFe", "RetirarAcentos", "0"},
        {"NFe", "RetirarEspacos", "0"},
        {"NFe", "IdentarXML", "1"},
        {"NFe", "ValidarDigest", "0"},
        {"NFe", "IdCSC", "000007"},
        {"NFe", "CSC", "TOKEN"},
        {"NFe", "ModeloDF", "1"},
        {"NFe", "VersaoDF", "2"},
        {"NFe", "AtualizarXMLCancelado", "1"},
        {"NFe", "VersaoQRCode", "1"},
        {"NFe", "CamposFatObrigatorios", "0"},
        {"NFe", "TagNT2018005", "3"},
        {"NFe", "ForcarGerarTagRejeicao906", "1"},
        {"NFe", "Ambiente", "0"},
        {"NFe", "SalvarWS", "1"},
        {"NFe", "Timeout", "20000"},
        {"NFe", "TimeoutPorThread", "1"},
        {"NFe", "Visualizar", "1"},
        {"NFe", "AjustaAguardaConsultaRet", "1"},
        {"NFe", "AguardarConsultaRet", "2500"},
        {"NFe", "IntervaloTentativas", "4000"},
        {"NFe", "Tentativas", "9"},
        {"NFe", "SSLType", "6"},
        {"NFe", "QuebradeLinha", ";"},
        {"NFe", "PathSalvar", "/dados/salvar/"},
        {"NFe", "PathSchemas", "/dados/schemas/"},
        {"NFe", "IniServicos", "/dados/servicos.ini"},
        {"NFe", "SalvarArq", "0"},
        {"NFe", "AdicionarLiteral", "1"},
        {"NFe", "SepararPorCNPJ", "1"},
        {"NFe", "SepararPorIE", "1"},
        {"NFe", "SepararPorModelo", "1"},
        {"NFe", "SepararPorAno", "1"},
        {"NFe", "SepararPorMes", "1"},
        {"NFe", "SepararPorDia", "1"},
        {"NFe", "Download.PathDownload", "/dados/down"},
        {"NFe", "Download.SepararPorNome", "1"},
        {"NFe", "SalvarEvento", "1"},
        {"NFe", "SalvarApenasNFeProcessadas", "1"},
        {"NFe", "EmissaoPathNFe", "1"},
        {"NFe", "NormatizarMunicipios", "1"},
        {"NFe", "PathNFe", "/dados/nfe"},
        {"NFe", "PathInu", "/dados/inu"},
        {"NFe", "PathEvento", "/dados/evento"},
        {"NFe", "PathArquivoMunicipios", "/dados/mun.txt"},
        {"NFe", "IdCSRT", "3"},
        {"NFe", "CSRT", "CSRT123"},
        {"Proxy", "Servidor", "proxy"},
        {"Proxy", "Porta", "8080"},
        {"Proxy", "Usuario", "u"},
        {"Proxy", "Senha", "jCkWFw=="},
    };
    // Comparing whole vectors also catches an extra key, a missing one and a change of order.
    EXPECT_EQ(EntradasGravadas(conf), esperado);

    // A base root, which has no section of its own, at its defaults.
    const std::vector<TEntradaIni> esperadoBase{
        {"DFe", "SSLCryptLib", "0"}, {"DFe", "SSLHttpLib", "0"},    {"DFe", "SSLXmlSignLib", "0"},
        {"DFe", "UF", "SP"},         {"DFe", "TimeZone.Modo", "0"}, {"DFe", "TimeZone.Str", ""},
        {"DFe", "URLPFX", ""},       {"DFe", "ArquivoPFX", ""},     {"DFe", "DadosPFX", ""},
        {"DFe", "Senha", ""},        {"DFe", "NumeroSerie", ""},    {"DFe", "VerificarValidade", "1"},
        {"Proxy", "Servidor", ""},   {"Proxy", "Porta", ""},        {"Proxy", "Usuario", ""},
        {"Proxy", "Senha", ""},
    };
    // Settings that are empty still get their key, and an empty password is written as empty text,
    // not as a scrambled value.
    EXPECT_EQ(EntradasGravadas(TConfiguracoes()), esperadoBase);
}

// Every key is read with the current value as its default, so a file that lacks it changes
// nothing; only the secrets read as none when their key is absent.
TEST(Configuracoes, KeysMissingFromTheIniLeaveEverySettingButTheSecrets) {
    TConfiguracoesNFe conf;
    PreencherTudo(conf);
    conf.Certificados().SetDadosPFX("bytes");
    auto esperado = EntradasGravadas(conf);
    // The snapshot is taken before loading, and only three rows are then blanked: both Senha rows,
    // in DFe and Proxy, and DadosPFX. Any other difference after the load is a failure.
    for (auto& [secao, chave, valor] : esperado)
        if (chave == "Senha" || chave == "DadosPFX") valor.clear();

    conf.LerIni(TMemIniFile());
    EXPECT_EQ(EntradasGravadas(conf), esperado);
    EXPECT_EQ(conf.Certificados().Senha(), "");
    EXPECT_EQ(conf.WebServices().ProxyPass(), "");
}

// Each enumeration reads up to its last member; an ordinal past it, or no number at all,
// keeps the value in force.
TEST(Configuracoes, AnEnumerationReadsUpToItsLastMemberAndNoFurther) {
    // The reader is a plain function pointer, which lambdas without captures convert to. Casting
    // to int lets one table cover enumerations of different types.
    struct TCaso {
        const char* secao;
        const char* chave;
        int ultimo;
        int (*lido)(const TConfiguracoesNFe&);
    };
    // The number in each row is the ordinal of the last member, so adding a member to an
    // enumeration means raising it here as well as in the code that reads it.
    const TCaso casos[] = {
        {"DFe", "SSLCryptLib", 3, [](const TConfiguracoesNFe& c) { return int(c.Geral().SSLCryptLib()); }},
        {"DFe", "SSLHttpLib", 4, [](const TConfiguracoesNFe& c) { return int(c.Geral().SSLHttpLib()); }},
        {"DFe", "SSLXmlSignLib", 4, [](const TConfiguracoesNFe& c) { return int(c.Geral().SSLXmlSignLib()); }},
        {"DFe", "TimeZone.Modo", 2,
         [](const TConfiguracoesNFe& c) { return int(c.WebServices().TimeZoneConf.Modo()); }},
        {"NFe", "FormaEmissao", 8, [](const TConfiguracoesNFe& c) { return int(c.Geral().FormaEmissao); }},
        {"NFe", "ModeloDF", 1, [](const TConfiguracoesNFe& c) { return int(c.Geral().ModeloDF); }},
        {"NFe", "VersaoDF", 3, [](const TConfiguracoesNFe& c) { return int(c.Geral().VersaoDF); }},
        {"NFe", "VersaoQRCode", 2, [](const TConfiguracoesNFe& c) { return int(c.Geral().VersaoQRCode); }},
        {"NFe", "TagNT2018005", 3, [](const TConfiguracoesNFe& c) { return int(c.Geral().ForcarGerarTagRejeicao938); }},
        {"NFe", "ForcarGerarTagRejeicao906", 3,
         [](const TConfiguracoesNFe& c) { return int(c.Geral().ForcarGerarTagRejeicao906); }},
        {"NFe", "Ambiente", 1, [](const TConfiguracoesNFe& c) { return int(c.WebServices().Ambiente); }},
        {"NFe", "SSLType", 7, [](const TConfiguracoesNFe& c) { return int(c.WebServices().SSLType()); }},
    };
    for (const TCaso& caso : casos) {
        TConfiguracoesNFe conf;
        const std::string ultimo = std::to_string(caso.ultimo);
        // The four texts run in this order on the same root. For SSLCryptLib, "0" gives 0 and "3"
        // gives 3, then "4" and "x" must both leave 3. Having a value other than 0 in force shows
        // that a refused text keeps it and does not fall back to the first member.
        for (const auto& [texto, esperado] :
             {std::pair{std::string("0"), 0}, std::pair{ultimo, caso.ultimo},
              std::pair{std::to_string(caso.ultimo + 1), caso.ultimo}, std::pair{std::string("x"), caso.ultimo}}) {
            // A new file with a single key per step keeps the earlier texts from being read again.
            TMemIniFile ini;
            ini.WriteString(caso.secao, caso.chave, texto);
            conf.LerIni(ini);
            EXPECT_EQ(caso.lido(conf), esperado) << caso.chave << "=" << texto;
        }
    }
}

}  // namespace
}  // namespace zori
