#include "platform/ZoneInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FileReading.h"

namespace zori {
namespace {

// What a zone file says: from each transition instant on, the offset in seconds.
struct TZona {
    std::vector<std::int64_t> transicoes;
    std::vector<std::int32_t> offsets;  // offset in force from the matching transition
    std::int32_t offsetInicial = 0;     // before the first transition
};

std::int64_t BigEndian(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int64_t>(v);
}

struct TCabecalho {
    std::int64_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
};

bool LerCabecalho(const std::vector<unsigned char>& dados, std::size_t pos, TCabecalho& c, char& versao) {
    if (dados.size() < pos + 44 || !std::equal(dados.begin() + pos, dados.begin() + pos + 4, "TZif")) return false;
    versao = static_cast<char>(dados[pos + 4]);
    const unsigned char* n = dados.data() + pos + 20;
    c = {BigEndian(n, 4),      BigEndian(n + 4, 4),  BigEndian(n + 8, 4),
         BigEndian(n + 12, 4), BigEndian(n + 16, 4), BigEndian(n + 20, 4)};
    return c.typecnt > 0;
}

std::size_t TamanhoDoBloco(const TCabecalho& c, int bytesTempo) {
    return static_cast<std::size_t>(c.timecnt * bytesTempo + c.timecnt + c.typecnt * 6 + c.charcnt +
                                    c.leapcnt * (bytesTempo + 4) + c.isstdcnt + c.isutcnt);
}

// Reads the 64-bit block of a version 2+ file, else the 32-bit block. The footer rule for
// instants after the last transition is not read: the last transition's offset holds then,
// which is right for every zone without a daylight-saving rule in force.
std::optional<TZona> LerZona(const std::filesystem::path& arquivo) {
    // A file that cannot be read is empty, whose header does not read.
    const std::string bytes = ReadFileBytes(arquivo);
    const std::vector<unsigned char> dados(bytes.begin(), bytes.end());

    TCabecalho c{};
    char versao = 0;
    if (!LerCabecalho(dados, 0, c, versao)) return std::nullopt;
    std::size_t pos = 44;
    int bytesTempo = 4;
    if (versao >= '2') {
        pos += TamanhoDoBloco(c, 4);
        if (!LerCabecalho(dados, pos, c, versao)) return std::nullopt;
        pos += 44;
        bytesTempo = 8;
    }
    if (dados.size() < pos + TamanhoDoBloco(c, bytesTempo)) return std::nullopt;

    const unsigned char* tempos = dados.data() + pos;
    const unsigned char* indices = tempos + c.timecnt * bytesTempo;
    const unsigned char* tipos = indices + c.timecnt;
    auto offsetDoTipo = [&](std::int64_t tipo) { return static_cast<std::int32_t>(BigEndian(tipos + tipo * 6, 4)); };

    TZona zona;
    zona.offsetInicial = offsetDoTipo(0);
    for (std::int64_t t = 0; t < c.typecnt; ++t) {
        if (tipos[t * 6 + 4] == 0) {  // the first standard-time type rules before any transition
            zona.offsetInicial = offsetDoTipo(t);
            break;
        }
    }
    for (std::int64_t i = 0; i < c.timecnt; ++i) {
        const std::int64_t tipo = indices[i];
        if (tipo >= c.typecnt) return std::nullopt;
        zona.transicoes.push_back(BigEndian(tempos + i * bytesTempo, bytesTempo));
        zona.offsets.push_back(offsetDoTipo(tipo));
    }
    return zona;
}

std::filesystem::path PastaDeZonas() {
    const char* pasta = std::getenv("TZDIR");
    return (pasta && *pasta) ? pasta : "/usr/share/zoneinfo";
}

bool NomeSeguro(std::string_view zona) {
    return !zona.empty() && zona.front() != '/' && zona.find("..") == std::string_view::npos;
}

const TZona* Zona(std::string_view nome) {
    static std::mutex guarda;
    static std::map<std::string, std::optional<TZona>, std::less<>> lidas;
    std::lock_guard trava(guarda);
    auto it = lidas.find(nome);
    if (it == lidas.end())
        it = lidas
                 .emplace(std::string(nome),
                          NomeSeguro(nome) ? LerZona(PastaDeZonas() / std::string(nome)) : std::nullopt)
                 .first;
    return it->second ? &*it->second : nullptr;
}

std::int32_t OffsetEm(const TZona& zona, std::int64_t instante) {
    const auto depois = std::upper_bound(zona.transicoes.begin(), zona.transicoes.end(), instante);
    if (depois == zona.transicoes.begin()) return zona.offsetInicial;
    return zona.offsets[static_cast<std::size_t>(depois - zona.transicoes.begin() - 1)];
}

}  // namespace

std::optional<int> UtcOffsetMinutesInZoneAt(std::string_view zone, std::int64_t unixSeconds) {
    const TZona* zona = Zona(zone);
    if (!zona) return std::nullopt;
    return OffsetEm(*zona, unixSeconds) / 60;
}

std::optional<int> UtcOffsetMinutesInZone(std::string_view zone, TDateTime localTime) {
    const TZona* zona = Zona(zone);
    if (!zona) return std::nullopt;
    // The local clock read as if it were UTC; the true instant is that minus the offset.
    const auto comoUtc = static_cast<std::int64_t>(std::llround((localTime.Value() - 25569.0) * 86400.0));
    // Try each offset in force near that moment; the earliest that maps back onto the local
    // clock wins (a time skipped by a clock change takes the offset before the change).
    const std::int32_t antes = OffsetEm(*zona, comoUtc - 86400);
    const std::int32_t depois = OffsetEm(*zona, comoUtc + 86400);
    for (const std::int32_t candidato : {std::max(antes, depois), std::min(antes, depois)})
        if (OffsetEm(*zona, comoUtc - candidato) == candidato) return candidato / 60;
    return antes / 60;
}

}  // namespace zori
