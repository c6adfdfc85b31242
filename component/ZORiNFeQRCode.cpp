// The NFC-e QR-code text and consultation address of the NF-e component.

#include "component/ZORiNFe.h"
#include "component/utilitarios/Sha1Windows1252.h"
#include "model/VerificacaoChave.h"
#include "platform/Charset.h"
#include "platform/HexText.h"
#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"

namespace zori {
namespace {

// States whose QR code carries its hexadecimal texts in lower case.
bool HexMinusculo(int CUF) { return CUF == 35 || CUF == 41 || CUF == 50; }

// Encodes the Windows-1252 bytes, not the UTF-8 ones: "é" gives the one byte E9 instead of C3 A9.
// Only the letter case of the digits depends on the state.
std::string HexDoTexto(std::string_view texto, bool minusculo) {
    const std::string hex = BytesToHex(Utf8ToWindows1252(texto));
    return minusculo ? LowerCase(hex) : hex;
}

std::string Sha1Hex(std::string_view texto) { return BytesToHex(dfeutil::Sha1Windows1252(texto)); }

TpcnVersaoQrCode VersaoQRCodeDoLayout(const TConfiguracoesNFe& conf, double Versao) {
    bool ok = false;
    const TpcnVersaoDF versaoDF = DblToVersaoDF(ok, Versao);
    return TZORiNFe::AjustarVersaoQRCode(conf.Geral().VersaoQRCode, versaoDF);
}

}  // namespace

TpcnVersaoQrCode TZORiNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML) {
    if (AVersaoXML <= TpcnVersaoDF::ve310) return TpcnVersaoQrCode::veqr000;
    // Raises a lower setting to the minimum: for layout 4.00, veqr000 becomes veqr100, while
    // veqr200 stays as configured.
    return std::max(AVersaoQRCode, TpcnVersaoQrCode::veqr100);
}

std::string TZORiNFe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao) {
    const TpcnVersaoQrCode versao = VersaoQRCodeDoLayout(Configuracoes(), Versao);
    // The services table is searched by the QR-code version derived from the layout, not by the
    // layout version itself.
    return LerURLDeParams("NFCe", CUFtoUF(CUF), TipoAmbiente, "URL-ConsultaNFCe", VersaoQrCodeToDbl(versao));
}

std::string TZORiNFe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, std::string_view AChaveNFe,
                                   std::string_view Destinatario, TDateTime DataHoraEmissao, Currency ValorTotalNF,
                                   Currency ValorTotalICMS, std::string_view DigestValue, double Versao) {
    const TConfiguracoesNFe& conf = Configuracoes();
    const TpcnVersaoQrCode versao = VersaoQRCodeDoLayout(conf, Versao);
    const bool versao2 = versao >= TpcnVersaoQrCode::veqr200;
    const std::string UF = CUFtoUF(CUF);
    // Looked up before the CSC check, so a state without an address raises its error first, even
    // when the CSC is missing too.
    const std::string base = LerURLDeParams("NFCe", UF, TipoAmbiente, "URL-QRCode", VersaoQrCodeToDbl(versao));

    if (conf.Geral().CSC().empty())
        throw EZORiDFeException("CSC não informado: o QR Code da NFC-e não pode ser gerado sem o CSC");

    // Keeps only the digits, so a key given with its "NFe" prefix works as well.
    const std::string chave = OnlyNumber(AChaveNFe);
    const std::string destinatario = Trim(Destinatario);
    const bool minusculo = HexMinusculo(CUF);
    const std::string emissao = DateTimeTodhUTC(DataHoraEmissao, UF);
    // An id set as "000001" becomes "1" from version 2 on, and "1" becomes "000001" before it. An
    // id that is not a number counts as 0.
    const std::string idCSC = versao2 ? std::to_string(StrToIntDef(conf.Geral().IdCSC(), 0))
                                      : IntToStrZero(StrToIntDef(conf.Geral().IdCSC(), 0), 6);
    const std::string ambiente = TpAmbToStr(TipoAmbiente);

    std::string parametros;
    if (versao2) {
        parametros = chave + "|" + VersaoQrCodeToStr(versao) + "|" + ambiente + "|";
        // The emission type is read from the access key, not from the configuration. Type 9 adds
        // the day of issue, the total and the digest; other keys go without them.
        if (auxiliar::ExtrairTipoEmissaoChaveAcesso(chave) == 9) {
            parametros += IntToStrZero(DataHoraEmissao.Decode().day, 2) + "|" + ValorTotalNF.ToString(2) + "|" +
                          HexDoTexto(DigestValue, minusculo) + "|";
        }
    } else {
        // The order of these parameters matters, because the hash is taken over this exact text.
        // The recipient is left out altogether when empty, and cIdToken stays open at the end for
        // the id added below.
        parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + ambiente;
        if (!destinatario.empty()) parametros += "&cDest=" + destinatario;
        parametros += "&dhEmi=" + HexDoTexto(emissao, minusculo) + "&vNF=" + ValorTotalNF.ToString(2) +
                      "&vICMS=" + ValorTotalICMS.ToString(2) + "&digVal=" + HexDoTexto(DigestValue, minusculo) +
                      "&cIdToken=";
    }

    // The CSC enters the hash only and is not part of the returned text. The id stands between the
    // parameters and the CSC, just as it follows the parameters in the address.
    const std::string hash = Sha1Hex(parametros + idCSC + conf.Geral().CSC());
    if (versao2) {
        // An address from the table may already contain "?p="; it is added only when absent.
        const std::string separador = base.find("?p=") == std::string::npos ? "?p=" : "";
        return base + separador + parametros + idCSC + "|" + hash;
    }
    // An address that already has a query is continued with '&' instead of a second '?'.
    return base + (base.find('?') == std::string::npos ? "?" : "&") + parametros + idCSC + "&cHashQRCode=" + hash;
}

}  // namespace zori
