// The saved text of a signed coupon, byte for byte, against reference files kept under
// tests/fixtures/collection/referencia: a change anywhere on the road from the stored text
// to the saved one (reading, generating, signing, the QR code, validating) shows here.
// SignatureValue and X509Certificate are compared as placeholders (the test keys are made
// per run); everything else, DigestValue and the QR code included, must be identical.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "collection/NotasFiscais.h"
#include "platform/StrUtils.h"
#include "tests/collection/ColecaoFixture.h"
#include "tests/collection/LeituraFixtures.h"
#include "tests/support/ConferenciaXml.h"

namespace zori {
namespace {

namespace fs = std::filesystem;

struct TCasoReferencia {
    int itens;
    int tipoEmissao;
    TSSLXmlSignLib assinador;
    // The stored text already carries a QR code and a signature of an earlier signing.
    bool assinadoAntes;
};

std::string NomeDoCaso(const TCasoReferencia& caso) {
    return "cupom-" + std::to_string(caso.itens) + "-itens-tpEmis" + std::to_string(caso.tipoEmissao) +
           (caso.assinadoAntes ? "-reassinado" : "") + ".xml";
}

// A coupon as a till stores it, its texts holding accents, "&", "<", ">" and quotes.
std::string CupomArmazenado(const TCasoReferencia& caso) {
    test::TOpcoesNfce opcoes;
    opcoes.Itens = caso.itens;
    opcoes.Identado = true;
    opcoes.TipoEmissao = caso.tipoEmissao;
    std::string xml = test::NfceDeTeste(opcoes);
    xml = ReplaceAll(xml, "<xNome>FARMÁCIA TESTE LTDA</xNome>", "<xNome>FARMÁCIA SÃO JOÃO &amp; FILHOS LTDA</xNome>");
    xml = ReplaceAll(xml, "<xProd>MEDICAMENTO 2 ", "<xProd>POMADA &amp; GEL &lt;30G&gt; \"AÇÃO\" D'ÁGUA ");
    xml = ReplaceAll(xml, "<infCpl>Obrigado pela preferencia</infCpl>",
                     "<infCpl>Obrigado pela preferência &amp; volte sempre</infCpl>");
    if (caso.assinadoAntes) {
        const std::string chave = test::ChaveNfceDeTeste(opcoes);
        xml = ReplaceAll(
            xml, "</infNFe>",
            "</infNFe><infNFeSupl><qrCode><![CDATA[https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave +
                "|2|2|1|ABCDEF]]></qrCode><urlChave>https://x</urlChave></infNFeSupl>"
                "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
                chave +
                "\"><DigestValue>AAAA</DigestValue></Reference></SignedInfo><SignatureValue>BBBB"
                "</SignatureValue><KeyInfo><X509Data><X509Certificate>CCCC</X509Certificate></X509Data>"
                "</KeyInfo></Signature>");
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
}

// The signature value and the certificate change with every run's keys.
std::string ComMarcadores(const std::string& xml) {
    static const std::regex valor("<SignatureValue>[^<]*</SignatureValue>");
    static const std::regex certificado("<X509Certificate>[^<]*</X509Certificate>");
    std::string texto = std::regex_replace(xml, valor, "<SignatureValue>(assinatura)</SignatureValue>");
    return std::regex_replace(texto, certificado, "<X509Certificate>(certificado)</X509Certificate>");
}

fs::path ArquivoDeReferencia(const TCasoReferencia& caso) {
    return fs::path(QUIRAVEL_TEST_SOURCE_DIR) / "tests/fixtures/collection/referencia" / NomeDoCaso(caso);
}

class SaidaDeReferencia : public ::testing::TestWithParam<TCasoReferencia> {};

TEST_P(SaidaDeReferencia, TheSavedCouponIsTheReferenceTextAndItsSignatureVerifies) {
    const TCasoReferencia& caso = GetParam();
    quiravel::test::TempFolder pasta;
    TZORiNFe componente;
    teste::ConfigurarNFCe(componente, pasta.Path().string(), caso.assinador);
    componente.Configuracoes().Arquivos().Salvar = true;
    // The state's own zone, so the offsets written do not follow the machine's zone.
    componente.Configuracoes().WebServices().TimeZoneConf.SetModo(TTimeZoneModoDeteccao::tzPorUF);
    TNotasFiscais notas(componente);

    ASSERT_TRUE(notas.LoadFromString(CupomArmazenado(caso)));
    NotaFiscal& nota = notas[0];
    nota.NFe().signature.Clear();
    notas.Assinar();
    EXPECT_NO_THROW(notas.Validar()) << nota.ErroValidacaoCompleto();

    const std::string salvo = nota.CalcularNomeArquivoCompleto();
    ASSERT_TRUE(fs::exists(salvo)) << salvo;
    EXPECT_TRUE(quiravel::test::AssinaturaConfere(salvo, "infNFe"));
    const std::string obtido = ComMarcadores(teste::LerArquivoTexto(salvo));

    const fs::path referencia = ArquivoDeReferencia(caso);
    if (!fs::exists(referencia)) {
        // A new case: what the code writes now is left beside the build for review.
        const fs::path proposta = fs::current_path() / NomeDoCaso(caso);
        std::ofstream(proposta, std::ios::binary) << obtido;
        FAIL() << "no reference file " << referencia << "; the current text is in " << proposta;
    }
    EXPECT_EQ(obtido, teste::LerArquivoTexto(referencia.string()));
}

// Both signers write the same text: one reference file serves them.
const TCasoReferencia kCasos[] = {
    {1, 1, TSSLXmlSignLib::xsLibXml2, false}, {10, 1, TSSLXmlSignLib::xsLibXml2, false},
    {1, 9, TSSLXmlSignLib::xsLibXml2, true},  {10, 9, TSSLXmlSignLib::xsLibXml2, true},
    {1, 1, TSSLXmlSignLib::xsXmlSec, false},  {10, 1, TSSLXmlSignLib::xsXmlSec, false},
    {1, 9, TSSLXmlSignLib::xsXmlSec, true},   {10, 9, TSSLXmlSignLib::xsXmlSec, true},
    {10, 1, TSSLXmlSignLib::xsLibXml2, true}, {10, 9, TSSLXmlSignLib::xsXmlSec, false},
};

INSTANTIATE_TEST_SUITE_P(Cupons, SaidaDeReferencia, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<TCasoReferencia>& info) {
                             const TCasoReferencia& c = info.param;
                             return std::string(EnumName(c.assinador)) + "_" + std::to_string(c.itens) +
                                    "itens_tpEmis" + std::to_string(c.tipoEmissao) +
                                    (c.assinadoAntes ? "_reassinado" : "");
                         });

}  // namespace
}  // namespace zori
