#include "platform/Descompactacao.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace zori {
namespace {

constexpr const char* cDadosInvalidos = "Dados compactados inválidos";
// windowBits of zlib's inflate for each framing.
constexpr int kJanelaZLib = 15;
constexpr int kJanelaGZip = 16 + 15;
constexpr int kJanelaCrua = -15;

// What one inflate run gave and how much of its input it used.
struct TInflado {
    std::string bytes;
    std::size_t consumidos = 0;
};

// A zlib inflate stream, ended when the owner goes.
class TInflador {
public:
    explicit TInflador(int janela) {
        if (inflateInit2(&fluxo_, janela) != Z_OK) throw EZORiException(cDadosInvalidos);
    }
    ~TInflador() { inflateEnd(&fluxo_); }
    TInflador(const TInflador&) = delete;
    TInflador& operator=(const TInflador&) = delete;

    // Inflates up to the end of the stream; the output is checked against the limit before
    // each piece is kept, so memory never holds more than the limit and one piece.
    TInflado Inflar(std::string_view dados, std::size_t limite) {
        fluxo_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
        fluxo_.avail_in = static_cast<uInt>(dados.size());
        TInflado saida;
        char bloco[16384];
        int resultado = Z_OK;
        while (resultado != Z_STREAM_END) {
            fluxo_.next_out = reinterpret_cast<Bytef*>(bloco);
            fluxo_.avail_out = sizeof bloco;
            resultado = inflate(&fluxo_, Z_NO_FLUSH);
            if (resultado != Z_OK && resultado != Z_STREAM_END) throw EZORiException(cDadosInvalidos);
            const std::size_t produzidos = sizeof bloco - fluxo_.avail_out;
            // No progress with input exhausted: the stream was cut short.
            if (resultado == Z_OK && produzidos == 0 && fluxo_.avail_in == 0) throw EZORiException(cDadosInvalidos);
            if (produzidos > limite - saida.bytes.size()) throw EDescompactacaoExcedeLimite(limite);
            saida.bytes.append(bloco, produzidos);
        }
        saida.consumidos = dados.size() - fluxo_.avail_in;
        return saida;
    }

private:
    z_stream fluxo_{};
};

std::uint16_t Le16(std::string_view dados, std::size_t pos) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(dados[pos]) |
                                      (static_cast<unsigned char>(dados[pos + 1]) << 8));
}

std::uint32_t Le32(std::string_view dados, std::size_t pos) {
    return Le16(dados, pos) | (static_cast<std::uint32_t>(Le16(dados, pos + 2)) << 16);
}

std::uint32_t Crc32(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t feito = 0; feito < bytes.size();) {
        const std::size_t parte = std::min<std::size_t>(bytes.size() - feito, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + feito), static_cast<uInt>(parte));
        feito += parte;
    }
    return static_cast<std::uint32_t>(crc);
}

// The CRC-32 a deflated entry declares: in its local header, or (flag bit 3) in the data
// descriptor right after its deflate stream, with or without the descriptor's signature.
std::uint32_t CrcDeclarado(std::string_view dados, std::string_view depoisDoFluxo) {
    constexpr std::uint16_t kDescritorAoFim = 0x08;
    if ((Le16(dados, 6) & kDescritorAoFim) == 0) return Le32(dados, 14);
    constexpr std::uint32_t kAssinaturaDescritor = 0x08074B50;
    std::size_t pos = 0;
    if (depoisDoFluxo.size() >= 4 && Le32(depoisDoFluxo, 0) == kAssinaturaDescritor) pos = 4;
    if (depoisDoFluxo.size() < pos + 4) throw EZORiException(cDadosInvalidos);
    return Le32(depoisDoFluxo, pos);
}

// The first entry of a zip archive: its local header gives the method and where the data
// starts; the sizes may be deferred to a trailing descriptor, so the data runs to the end
// of its deflate stream (or, stored, to the end of the archive's declared size). A damaged
// entry (its bytes' CRC-32 not the one declared) is invalid data.
std::string PrimeiraEntradaZip(std::string_view dados, std::size_t limite) {
    constexpr std::size_t kCabecalho = 30;
    if (dados.size() < kCabecalho) throw EZORiException(cDadosInvalidos);
    const std::uint16_t metodo = Le16(dados, 8);
    const std::size_t inicio = kCabecalho + Le16(dados, 26) + Le16(dados, 28);
    if (inicio > dados.size()) throw EZORiException(cDadosInvalidos);
    const std::string_view conteudo = dados.substr(inicio);
    constexpr std::uint16_t kArmazenado = 0, kDeflate = 8;
    std::string bytes;
    std::uint32_t declarado = 0;
    if (metodo == kDeflate) {
        TInflado inflado = TInflador(kJanelaCrua).Inflar(conteudo, limite);
        declarado = CrcDeclarado(dados, conteudo.substr(inflado.consumidos));
        bytes = std::move(inflado.bytes);
    } else if (metodo == kArmazenado) {
        const std::size_t tamanho = Le32(dados, 18);
        if (tamanho > conteudo.size()) throw EZORiException(cDadosInvalidos);
        if (tamanho > limite) throw EDescompactacaoExcedeLimite(limite);
        declarado = Le32(dados, 14);
        bytes.assign(conteudo.substr(0, tamanho));
    } else {
        throw EZORiException(cDadosInvalidos);
    }
    if (Crc32(bytes) != declarado) throw EZORiException(cDadosInvalidos);
    return bytes;
}

}  // namespace

EDescompactacaoExcedeLimite::EDescompactacaoExcedeLimite(std::size_t Limite)
    : EZORiException("Dados compactados excedem o limite de " + std::to_string(Limite) + " bytes ao descompactar") {}

TCompactacao DetectarCompactacao(std::string_view dados) {
    if (dados.size() < 2) return TCompactacao::ctNenhuma;
    const auto b0 = static_cast<unsigned char>(dados[0]);
    const auto b1 = static_cast<unsigned char>(dados[1]);
    if (b0 == 0x1F && b1 == 0x8B) return TCompactacao::ctGZip;
    if (dados.size() >= 4 && dados.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return TCompactacao::ctZip;
    constexpr unsigned kMetodoDeflate = 8, kDicionario = 0x20;
    const bool cabecalhoZLib =
        (b0 & 0x0F) == kMetodoDeflate && (b0 >> 4) <= 7 && (b0 * 256 + b1) % 31 == 0 && (b1 & kDicionario) == 0;
    return cabecalhoZLib ? TCompactacao::ctZLib : TCompactacao::ctNenhuma;
}

std::string Descompactar(std::string_view dados, std::size_t limite) {
    switch (DetectarCompactacao(dados)) {
        case TCompactacao::ctGZip: return TInflador(kJanelaGZip).Inflar(dados, limite).bytes;
        case TCompactacao::ctZLib: return TInflador(kJanelaZLib).Inflar(dados, limite).bytes;
        case TCompactacao::ctZip: return PrimeiraEntradaZip(dados, limite);
        case TCompactacao::ctNenhuma: break;
    }
    return std::string(dados);
}

std::string InflarDeflate(std::string_view dados, std::size_t limite) {
    return TInflador(kJanelaCrua).Inflar(dados, limite).bytes;
}

}  // namespace zori
