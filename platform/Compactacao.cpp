#include "platform/Compactacao.h"

#include <zlib.h>

#include "platform/Exception.h"

namespace zori {
namespace {

constexpr const char* cFalhaCompactar = "Falha ao compactar dados";
// windowBits of zlib's deflate that asks for the gzip framing.
constexpr int kJanelaGZip = 16 + 15;
constexpr int kNivelMemoria = 8;

// A zlib deflate stream, ended when the owner goes.
class TCompactador {
public:
    TCompactador() {
        if (deflateInit2(&fluxo_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kJanelaGZip, kNivelMemoria, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            throw EZORiException(cFalhaCompactar);
    }
    ~TCompactador() { deflateEnd(&fluxo_); }
    TCompactador(const TCompactador&) = delete;
    TCompactador& operator=(const TCompactador&) = delete;

    std::string Compactar(std::string_view dados) {
        std::string saida(deflateBound(&fluxo_, static_cast<uLong>(dados.size())), '\0');
        fluxo_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
        fluxo_.avail_in = static_cast<uInt>(dados.size());
        fluxo_.next_out = reinterpret_cast<Bytef*>(saida.data());
        fluxo_.avail_out = static_cast<uInt>(saida.size());
        // The buffer holds the bound for the whole input, so one finishing call suffices.
        if (deflate(&fluxo_, Z_FINISH) != Z_STREAM_END) throw EZORiException(cFalhaCompactar);
        saida.resize(fluxo_.total_out);
        return saida;
    }

private:
    z_stream fluxo_{};
};

}  // namespace

std::string CompactarGZip(std::string_view dados) { return TCompactador().Compactar(dados); }

}  // namespace zori
