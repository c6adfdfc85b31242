/*
 * Converts between the untyped buffers of the option and query calls and the values the request
 * objects work with. The writers follow the Windows size protocol: a missing or short buffer gets
 * the needed byte count in *Tamanho and false, so the caller can allocate and repeat the call.
 * ConsultarResposta is built on those writers and turns their false into
 * ERROR_INSUFFICIENT_BUFFER, while LerCorpoResposta passes body data straight from the request.
 */
#include "platform/windows/internet/InternetOptions.h"

#include "platform/StrUtils.h"
#include "platform/windows/internet/WideText.h"

#include <cstring>

namespace zori::winnet {

bool LerDWORD(const void* Buffer, DWORD Tamanho, DWORD& Valor) {
    if (Buffer == nullptr || Tamanho < sizeof(DWORD)) return false;
    // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
    std::memcpy(&Valor, Buffer, sizeof(DWORD));
    return true;
}

bool EscreverDWORD(void* Buffer, DWORD* Tamanho, DWORD Valor) {
    if (Tamanho == nullptr) return false;
    if (Buffer == nullptr || *Tamanho < sizeof(DWORD)) {
        *Tamanho = sizeof(DWORD);
        return false;
    }
    std::memcpy(Buffer, &Valor, sizeof(DWORD));
    *Tamanho = sizeof(DWORD);
    return true;
}

std::string LerTexto(const void* Buffer, DWORD Tamanho) {
    const auto* texto = static_cast<const char16_t*>(Buffer);
    // A length of 0 does not mean an empty text; it is passed on as kAteOZero.
    return Utf16ToUtf8(TextoLargo(texto, Tamanho == 0 ? kAteOZero : Tamanho));
}

// The size asked for includes the terminator, the size reported after writing does not: "200"
// needs 8 bytes and reports 6.
bool EscreverTextoLargo(void* Buffer, DWORD* Tamanho, std::string_view Latin1) {
    if (Tamanho == nullptr) return false;
    const DWORD necessario = static_cast<DWORD>((Latin1.size() + 1) * sizeof(char16_t));
    if (Buffer == nullptr || *Tamanho < necessario) {
        *Tamanho = necessario;
        return false;
    }
    auto* destino = static_cast<char16_t*>(Buffer);
    // Latin-1 codes equal the first 256 UTF-16 units. Without the unsigned cast a byte such as
    // 0xE9 would be sign-extended to 0xFFE9 where char is signed.
    for (std::size_t i = 0; i < Latin1.size(); ++i) destino[i] = static_cast<unsigned char>(Latin1[i]);
    destino[Latin1.size()] = 0;
    *Tamanho = static_cast<DWORD>(Latin1.size() * sizeof(char16_t));
    return true;
}

// Each known bit adds its protocol and other bits are ignored: 0xA00 gives TLS 1.1 and 1.2, and a
// mask with none of the four gives 0.
unsigned ProtocolosDaMascara(DWORD Mascara) {
    unsigned protocolos = 0;
    if (Mascara & 0x80) protocolos |= http::tlsV1_0;
    if (Mascara & 0x200) protocolos |= http::tlsV1_1;
    if (Mascara & 0x800) protocolos |= http::tlsV1_2;
    if (Mascara & 0x2000) protocolos |= http::tlsV1_3;
    return protocolos;
}

std::string ProxySemEsquema(std::string_view Proxy) {
    std::string proxy = Trim(Proxy);
    const std::size_t esquema = proxy.find("://");
    if (esquema != std::string::npos) proxy.erase(0, esquema + 3);
    while (!proxy.empty() && proxy.back() == '/') proxy.pop_back();
    return proxy;
}

std::string ListaDeExcecoes(std::string_view Lista) {
    std::string lista;
    for (const char c : Lista) {
        if (c == ';' || c == ' ' || c == ',') {
            // A run of separators yields one comma and leading ones yield none, so "; a; b ,c;"
            // ends as "a,b,c" once the trailing comma is dropped.
            if (!lista.empty() && lista.back() != ',') lista += ',';
        } else {
            lista += c;
        }
    }
    if (!lista.empty() && lista.back() == ',') lista.pop_back();
    return lista;
}

DWORD ConsultarResposta(const TRequisicaoInternet& Req, DWORD NivelInfo, void* Buffer, DWORD* Tamanho) {
    constexpr DWORD kStatus = 19, kCabecalhoBruto = 22, kComoNumero = 0x20000000;
    if (!Req.RespostaRecebida()) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    // The low 16 bits choose the item and the high ones modify it: 0x20000013 asks for item 19,
    // the status, as a DWORD.
    const DWORD consulta = NivelInfo & 0xFFFF;
    const bool numero = (NivelInfo & kComoNumero) != 0;
    if (consulta == kStatus) {
        const DWORD status = static_cast<DWORD>(Req.Status());
        const bool ok = numero ? EscreverDWORD(Buffer, Tamanho, status)
                               : EscreverTextoLargo(Buffer, Tamanho, std::to_string(status));
        return ok ? 0 : ERROR_INSUFFICIENT_BUFFER;
    }
    // The raw header block has no numeric form, so asking for it as a number falls through to
    // ERROR_HTTP_HEADER_NOT_FOUND.
    if (consulta == kCabecalhoBruto && !numero)
        return EscreverTextoLargo(Buffer, Tamanho, Req.CabecalhoResposta()) ? 0 : ERROR_INSUFFICIENT_BUFFER;
    return ERROR_HTTP_HEADER_NOT_FOUND;
}

DWORD LerCorpoResposta(TRequisicaoInternet& Req, void* Buffer, DWORD Tamanho, DWORD* Lidos) {
    // Cleared first, so a failed read also reports 0 bytes.
    if (Lidos) *Lidos = 0;
    DWORD erro = 0;
    const long n = Req.Ler(static_cast<char*>(Buffer), Tamanho, erro);
    if (n < 0) return erro;
    if (Lidos) *Lidos = static_cast<DWORD>(n);
    return 0;
}

}  // namespace zori::winnet
