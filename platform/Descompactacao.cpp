#include "platform/Descompactacao.h"

#include <zlib.h>

#include <cstdint>

#include "platform/Exception.h"

namespace zori {
namespace {

constexpr const char* cDadosInvalidos = "Dados compactados inválidos";
// windowBits of zlib's inflate for each framing.
constexpr int kJanelaZLib = 15;
constexpr int kJanelaGZip = 16 + 15;
constexpr int kJanelaCrua = -15;

// A zlib inflate stream, ended when the owner goes.
class TInflador {
public:
    explicit TInflador(int janela) {
        if (inflateInit2(&fluxo_, janela) != Z_OK) throw EZORiException(cDadosInvalidos);
    }
    ~TInflador() { inflateEnd(&fluxo_); }
    TInflador(const TInflador&) = delete;
    TInflador& operator=(const TInflador&) = delete;

    std::string Inflar(std::string_view dados) {
        fluxo_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
        fluxo_.avail_in = static_cast<uInt>(dados.size());
        std::string saida;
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
            saida.append(bloco, produzidos);
        }
        return saida;
    }

private:
    z_stream fluxo_{};
};

std::uint16_t Le16(std::string_view dados, std::size_t pos) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(dados[pos]) |
                                      (static_cast<unsigned char>(dados[pos + 1]) << 8));
}

// The first entry of a zip archive: its local header gives the method and where the data
// starts; the sizes may be deferred to a trailing descriptor, so the data runs to the end
// of its deflate stream (or, stored, to the end of the archive's declared size).
std::string PrimeiraEntradaZip(std::string_view dados) {
    constexpr std::size_t kCabecalho = 30;
    if (dados.size() < kCabecalho) throw EZORiException(cDadosInvalidos);
    const std::uint16_t metodo = Le16(dados, 8);
    const std::size_t inicio = kCabecalho + Le16(dados, 26) + Le16(dados, 28);
    if (inicio > dados.size()) throw EZORiException(cDadosInvalidos);
    const std::string_view conteudo = dados.substr(inicio);
    constexpr std::uint16_t kArmazenado = 0, kDeflate = 8;
    if (metodo == kDeflate) return TInflador(kJanelaCrua).Inflar(conteudo);
    if (metodo != kArmazenado) throw EZORiException(cDadosInvalidos);
    const std::size_t tamanho = Le16(dados, 18) | (static_cast<std::size_t>(Le16(dados, 20)) << 16);
    if (tamanho > conteudo.size()) throw EZORiException(cDadosInvalidos);
    return std::string(conteudo.substr(0, tamanho));
}

}  // namespace

TCompactacao DetectarCompactacao(std::string_view dados) {
    if (dados.size() < 2) return TCompactacao::ctNenhuma;
    const auto b0 = static_cast<unsigned char>(dados[0]);
    const auto b1 = static_cast<unsigned char>(dados[1]);
    if (b0 == 0x1F && b1 == 0x8B) return TCompactacao::ctGZip;
    if (dados.size() >= 4 && dados.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return TCompactacao::ctZip;
    constexpr unsigned kMetodoDeflate = 8, kDicionario = 0x20;
    const bool cabecalhoZLib = (b0 & 0x0F) == kMetodoDeflate && (b0 >> 4) <= 7 && (b0 * 256 + b1) % 31 == 0 &&
                               (b1 & kDicionario) == 0;
    return cabecalhoZLib ? TCompactacao::ctZLib : TCompactacao::ctNenhuma;
}

std::string Descompactar(std::string_view dados) {
    switch (DetectarCompactacao(dados)) {
        case TCompactacao::ctGZip: return TInflador(kJanelaGZip).Inflar(dados);
        case TCompactacao::ctZLib: return TInflador(kJanelaZLib).Inflar(dados);
        case TCompactacao::ctZip: return PrimeiraEntradaZip(dados);
        case TCompactacao::ctNenhuma: break;
    }
    return std::string(dados);
}

std::string InflarDeflate(std::string_view dados) { return TInflador(kJanelaCrua).Inflar(dados); }

}  // namespace zori
