// The rules of the NFC-e's QR code against the store's CSC, each beside its control.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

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

// The company's CSC 000001 made and revoked at the CSC administration, at the double's
// moment.
void RevogarCsc(TClienteSoap& cliente) {
    const autoridade::TDescricaoServico& d = Descricao(TServico::Csc);
    const auto administrar = [&](const std::string& mensagem) {
        TEnvioSoap envio;
        envio.caminho = std::string(d.caminho);
        envio.corpo =
            Envelope(d.namespaceWsdl, mensagem, "nfeDadosMsg", "<cUF>35</cUF><versaoDados>1.00</versaoDados>");
        envio.certificadoPem = CertEmpresa().certPem;
        envio.chavePem = CertEmpresa().chavePem;
        return ResultadoDaResposta(cliente.Enviar(envio).corpo, "admCscNFCeResult").value_or("");
    };
    const std::string novo = administrar(AdmCscNFCe(2));
    ASSERT_EQ(Campo(novo, "idCsc"), "000001") << novo;
    const std::string revogado = administrar(AdmCscNFCe(3, "11222333",
                                                        "<dadosCsc><idCsc>000001</idCsc><codigoCsc>" +
                                                            Campo(novo, "codigoCsc") + "</codigoCsc></dadosCsc>"));
    ASSERT_EQ(Campo(revogado, "cStat"), "152") << revogado;
}

// A CSC the company revoked (at the CSC administration) before it issued the NFC-e: refused;
// one it revoked after: authorised.
TEST_F(RegrasEnviadas, AQrCodeOfACscRevokedBeforeTheIssueIsRefused) {
    RevogarCsc(cliente_);
    const auto emitida = [&](int numero, std::chrono::seconds desvio) {
        TOpcoesNfce o = NfceDeAgora(numero);
        o.Emissao = DataHoraSP(desvio);
        autoridade_->DefinirCsc(kIdCsc, kCsc);
        return Nota(ComQrCode(NfceDeTeste(o), kCsc));
    };
    EXPECT_EQ(emitida(1, 1min), "463");
    EXPECT_EQ(emitida(2, -1min), "100");
}

// ---- Version 100, the form of an NFC-e issued until 2018-09-30.

constexpr const char* kEmissaoDe2017 = "2017-06-01T10:00:00-03:00";

// An NFC-e of 20.00 without ICMS issued offline on 2017-06-01, years before it comes.
std::string NfceDe2017(int numero) {
    TOpcoesNfce o = NfceOfflineDeAgora(numero);
    o.Emissao = kEmissaoDe2017;
    return NfceDeTeste(o);
}

std::string Minusculas(std::string texto) {
    for (char& c : texto) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return texto;
}

// The parameters of a version-100 code as a row writes them, the document's by default.
struct TVersao100 {
    std::string chNFe, tpAmb = "2", cDest, dhEmi = kEmissaoDe2017, vNF = "20.00", vICMS = "0.00", digVal,
                       cIdToken = "000001", csc = kCsc, cHashQRCode;
    // The emission and the digest in hexadecimal of small letters, as three states write them.
    bool hexadecimalMinusculo = false;
    // Its "&" escaped in the message rather than kept in a CDATA section.
    bool escapado = false;
};

// The version-100 code of the document with a row's changes to its parameters; its hash made
// with the CSC unless the row gives one.
TQrCode Versao100(const std::function<void(TVersao100&)>& mudar) {
    return [=](const std::string& chave, const std::string& digest) {
        TVersao100 v;
        v.chNFe = chave;
        v.digVal = digest;
        if (mudar) mudar(v);
        const auto hexadecimal = [&](const std::string& texto) {
            return v.hexadecimalMinusculo ? Minusculas(texto) : texto;
        };
        const std::string parametros =
            "chNFe=" + v.chNFe + "&nVersao=100&tpAmb=" + v.tpAmb + (v.cDest.empty() ? "" : "&cDest=" + v.cDest) +
            "&dhEmi=" + hexadecimal(HexadecimalDe(v.dhEmi)) + "&vNF=" + v.vNF + "&vICMS=" + v.vICMS +
            "&digVal=" + hexadecimal(v.digVal) + "&cIdToken=" + v.cIdToken;
        const std::string qrCode = std::string(kQrCodeSaoPaulo) + "?" + parametros + "&cHashQRCode=" +
                                   (v.cHashQRCode.empty() ? Sha1Hex(parametros + v.csc) : v.cHashQRCode);
        return v.escapado ? TrocarTodos(qrCode, "&", "&amp;") : "<![CDATA[" + qrCode + "]]>";
    };
}

// An NFC-e issued in contingency in 2017 comes years late: it is authorised out of time (150),
// the double's default, once its version-100 QR code names it and is signed with the store's
// CSC, and each rule of that version answers its code.
TEST_F(RegrasEnviadas, EachRuleOfTheQrCodeOfVersion100AnswersItsCode) {
    using TMudanca = std::function<void(TVersao100&)>;
    const auto de2017 = [this](const TMudanca& mudar, const std::function<std::string(std::string)>& venda = {}) {
        return [=, this](int n) {
            return ComQrCodeAssinado(venda ? venda(NfceDe2017(n)) : NfceDe2017(n), Versao100(mudar));
        };
    };
    const auto sao = de2017({});
    const auto comCpf = [](std::string xml) {
        return ComDestinatario(xml, Identificado("<CPF>11144477735</CPF>") + "<indIEDest>9</indIEDest>");
    };
    const TMudanca cpf = [](TVersao100& v) { v.cDest = "11144477735"; };
    const auto trocado = [this](const std::string& de, const std::string& para) {
        return [=, this](int n) {
            return ComQrCodeAssinado(NfceDe2017(n), [=](const std::string& chave, const std::string& digest) {
                return Trocar(Versao100({})(chave, digest), de, para);
            });
        };
    };
    Conferir({
        // The schema's patterns hold each parameter present and of its form.
        {"ZX02-24", "225", "150", trocado("?chNFe=", "?chave="), sao},
        {"ZX02-64", "225", "150", trocado("&dhEmi=3", "&dhEmi=G"), sao},
        {"ZX02-22", "813", "150", de2017([](TVersao100& v) { v.escapado = true; }), sao},
        {"ZX02-28", "397", "150", de2017([](TVersao100& v) { v.chNFe.back() = v.chNFe.back() == '0' ? '1' : '0'; }),
         sao},
        {"ZX02-44", "397", "150", de2017([](TVersao100& v) { v.tpAmb = "1"; }), sao},
        // The recipient: named in both, or in neither.
        {"ZX02-48", "396", "150", de2017({}, comCpf), de2017(cpf, comCpf)},
        {"ZX02-52", "399", "150", de2017(cpf), sao},
        {"ZX02-56", "397", "150", de2017([](TVersao100& v) { v.cDest = "52998224725"; }, comCpf), de2017(cpf, comCpf)},
        // The emission and the digest in hexadecimal of either case, the total and the ICMS as
        // the document's.
        {"ZX02-68", "397", "150", de2017([](TVersao100& v) { v.dhEmi = "2017-06-01T10:00:01-03:00"; }),
         de2017([](TVersao100& v) { v.hexadecimalMinusculo = true; })},
        {"ZX02-76", "397", "150", de2017([](TVersao100& v) { v.vNF = "21.00"; }), sao},
        {"ZX02-84", "397", "150", de2017([](TVersao100& v) { v.vICMS = "1.00"; }), sao},
        {"ZX02-96", "397", "150", de2017([](TVersao100& v) { v.digVal = std::string(56, 'A'); }),
         de2017([](TVersao100& v) { v.hexadecimalMinusculo = true; })},
        // The CSC: the store's, signing every parameter before the hash.
        {"ZX02-104", "462", "150", de2017([](TVersao100& v) { v.cIdToken = "000002"; }), sao},
        {"ZX02-120", "464", "150", de2017([](TVersao100& v) { v.csc = "B1B2C3D4E5F6G7H8I9J0"; }), sao},
    });

    // A CSC the company revoked before the issue (the double's clock set back to revoke it):
    // 463; revoked since, the code stands.
    autoridade_->Zerar();
    autoridade_->FixarRelogio("2017-05-01T10:00:00-03:00");
    RevogarCsc(cliente_);
    autoridade_->FixarRelogio(DataHoraSP());
    EXPECT_EQ(sao(3900), "463");
    autoridade_->Zerar();
    RevogarCsc(cliente_);
    EXPECT_EQ(sao(3901), "150");
}

}  // namespace
}  // namespace zori::test
