// The rules of the NFC-e's QR code against the store's CSC, each beside its control.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

using namespace std::chrono_literals;
using autoridade::Descricao;

// The offline QR code of an NFC-e of 20.00 issued today, with the day, the total or the digest
// given in place of the document's.
TQrCode QrCodeOffline(const std::string& emissao, std::string dia = {}, std::string vNF = "20.00",
                      std::string digest = {}) {
    return [=](const std::string& chave, const std::string& digestDoDocumento) {
        const std::string parametros = chave + "|2|2|" + (dia.empty() ? emissao.substr(8, 2) : dia) + "|" + vNF + "|" +
                                       (digest.empty() ? digestDoDocumento : digest) + "|" + std::to_string(kIdCsc);
        return std::string(kQrCodeSaoPaulo) + "?p=" + parametros + "|" + Sha1Hex(parametros + kCsc);
    };
}

TEST_F(RegrasEnviadas, EachRuleOfTheQrCodeAnswersItsCode) {
    const auto offline = [&](int n, const std::function<TQrCode(const std::string& emissao)>& qrCode) {
        const TOpcoesNfce o = NfceOfflineDeAgora(n);
        return ComQrCodeAssinado(NfceDeTeste(o), qrCode(o.Emissao));
    };
    const auto sao = [&](int n) { return offline(n, [](const std::string& e) { return QrCodeOffline(e); }); };
    const std::string quarenta(40, 'A'), cinquenta(50, 'A'), cinquentaESeis(56, 'A');
    const TQrCode versao100 = [&](const std::string& chave, const std::string&) {
        return std::string(kQrCodeSaoPaulo) + "?chNFe=" + chave +
               "&amp;nVersao=100&amp;tpAmb=2&amp;dhEmi=" + cinquenta +
               "&amp;vNF=20.00&amp;vICMS=0.00&amp;digVal=" + cinquentaESeis +
               "&amp;cIdToken=000001&amp;cHashQRCode=" + quarenta;
    };
    Conferir({
        {"ZX02-15", "903", "100", [&](int n) { return ComQrCodeAssinado(Nfce(n), versao100); },
         [&](int n) { return ComQrCodeDaLoja(Nfce(n)); }},
        {"ZX02-236", "398", "100",
         [&](int n) {
             return ComQrCodeAssinado(Nfce(n), [](const std::string& chave, const std::string&) {
                 return std::string(kQrCodeSaoPaulo) + "?p=" + chave + "|3|2";
             });
         },
         [&](int n) { return ComQrCodeDaLoja(Nfce(n)); }},
        // The offline form's day of issue, total and digest: the document's, or 397.
        {"ZX02-268", "397", "100",
         [&](int n) {
             return offline(n, [](const std::string& e) {
                 return QrCodeOffline(e, e.substr(8, 2) == "01" ? "02" : "01");
             });
         },
         sao},
        {"ZX02-276", "397", "100",
         [&](int n) { return offline(n, [](const std::string& e) { return QrCodeOffline(e, {}, "21.00"); }); }, sao},
        {"ZX02-296", "397", "100",
         [&](int n) {
             return offline(n, [&](const std::string& e) { return QrCodeOffline(e, {}, "20.00", cinquentaESeis); });
         },
         sao},
    });
    // Version 100 was the form of a document issued until 2018-09-30, which comes years late:
    // where the state takes no late contingency, it is refused for its date before its QR code
    // is judged.
    autoridade_->Zerar();
    autoridade_->DefinirContingenciaAtrasada(false);
    TOpcoesNfce em2017 = NfceOfflineDeAgora(3900);
    em2017.Emissao = "2017-06-01T10:00:00-03:00";
    EXPECT_EQ(ComQrCodeAssinado(NfceDeTeste(em2017), versao100), "704");
}

// A CSC the company revoked (at the CSC administration) before it issued the NFC-e: refused;
// one it revoked after: authorised.
TEST_F(RegrasEnviadas, AQrCodeOfACscRevokedBeforeTheIssueIsRefused) {
    const autoridade::TDescricaoServico& d = Descricao(TServico::Csc);
    const auto administrar = [&](const std::string& mensagem) {
        TEnvioSoap envio;
        envio.caminho = std::string(d.caminho);
        envio.corpo =
            Envelope(d.namespaceWsdl, mensagem, "nfeDadosMsg", "<cUF>35</cUF><versaoDados>1.00</versaoDados>");
        envio.certificadoPem = CertEmpresa().certPem;
        envio.chavePem = CertEmpresa().chavePem;
        return ResultadoDaResposta(cliente_.Enviar(envio).corpo, "admCscNFCeResult").value_or("");
    };
    const std::string novo = administrar(AdmCscNFCe(2));
    ASSERT_EQ(Campo(novo, "idCsc"), "000001") << novo;
    const std::string revogado = administrar(AdmCscNFCe(3, "11222333",
                                                        "<dadosCsc><idCsc>000001</idCsc><codigoCsc>" +
                                                            Campo(novo, "codigoCsc") + "</codigoCsc></dadosCsc>"));
    ASSERT_EQ(Campo(revogado, "cStat"), "152") << revogado;
    const auto emitida = [&](int numero, std::chrono::seconds desvio) {
        TOpcoesNfce o = NfceDeAgora(numero);
        o.Emissao = DataHoraSP(desvio);
        autoridade_->DefinirCsc(kIdCsc, kCsc);
        return Nota(ComQrCode(NfceDeTeste(o), kCsc));
    };
    EXPECT_EQ(emitida(1, 1min), "463");
    EXPECT_EQ(emitida(2, -1min), "100");
}

}  // namespace
}  // namespace zori::test
