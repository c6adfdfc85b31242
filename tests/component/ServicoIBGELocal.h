/*
 * Plays the data service over a local HTTP server, so that a client can be tested on replies known
 * beforehand. Each route builds its JSON from a fixture file or by calculation and passes it to
 * Responder, which records the request, applies the chosen failures and compression, and sends the
 * reply. A test sets corpo, falhas and corrompidos, runs the client against Base and then reads
 * the recorded requests through Pedidos or Contar.
 */
#pragma once
// The statistics institute's data service played on 127.0.0.1: the localities replies come
// from tests/fixtures/ibge (27 states; the municipalities of SP, of RJ, and of the whole
// country: SP, RJ and two more, one of them without a region path); the state of code 17
// answers with 60 made-up municipalities; the indicators replies are made from the
// localities asked for (states: area code × 1.5, population code × 1000; municipalities:
// area last three digits + 0.25, population last five digits).
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Compactar.h"
#include "tests/support/ServidorHttpLocal.h"

namespace zori::test {

// The route handlers hold a pointer to this object, so it has to stay where it was built; the
// mutex member already rules out copying and moving. The three public settings are read without
// the lock, so change them only between requests.
class ServicoIBGELocal {
public:
    // ZLib and DeflateCru are both announced as "deflate", a name used in practice for data with
    // and without the zlib frame. A client has to tell them apart by their content.
    enum class Corpo { Plano, GZip, ZLib, DeflateCru };
    struct Pedido {
        std::string caminho;
        std::string acceptEncoding;
    };

    // How replies are sent (every reply, asked for or not).
    Corpo corpo = Corpo::Plano;
    // Paths answered with HTTP 500, and paths answered with text that is no JSON.
    std::vector<std::string> falhas;
    // Entries must equal the whole request path. A path that is also in falhas gets the 500,
    // because that list is checked first.
    std::vector<std::string> corrompidos;

    ServicoIBGELocal() {
        auto& s = local_.Servidor();
        // A route has to match the whole path, so this one does not catch the municipalities of a
        // single state, which begin the same way.
        s.Get("/api/v1/localidades/estados/",
              [this](const auto& req, auto& res) { Responder(req, res, Fixture("estados.json")); });
        s.Get("/api/v1/localidades/municipios",
              [this](const auto& req, auto& res) { Responder(req, res, Fixture("municipios.json")); });
        s.Get(R"(/api/v1/localidades/estados/(\d+)/municipios)", [this](const auto& req, auto& res) {
            const std::string uf = req.matches[1];
            Responder(req, res, uf == "17" ? SessentaMunicipios() : Fixture("municipios-" + uf + ".json"));
        });
        s.Get(R"(/api/v1/pesquisas/indicadores/([^/]+)/resultados/(.*))",
              [this](const auto& req, auto& res) { Responder(req, res, Indicadores(req.matches[1], req.matches[2])); });
    }

    std::string Base() const { return local_.Base(); }

    // Returns a copy made under the lock, so the caller can go through it while requests still
    // arrive. Contar relies on this and must not lock trava_ itself, since a std::mutex cannot be
    // taken twice by one thread.
    std::vector<Pedido> Pedidos() const {
        std::lock_guard guard(trava_);
        return pedidos_;
    }
    // How many requests went to paths that start with `inicio`.
    int Contar(const std::string& inicio) const {
        int n = 0;
        // rfind with position 0 tries only the start of the path, and the comparison adds 1 or 0.
        for (const auto& p : Pedidos()) n += p.caminho.rfind(inicio, 0) == 0;
        return n;
    }
    void Esquecer() {
        std::lock_guard guard(trava_);
        pedidos_.clear();
    }

private:
    static std::string Fixture(const std::string& nome) {
        const auto caminho = std::filesystem::path(QUIRAVEL_TEST_SOURCE_DIR) / "tests/fixtures/ibge" / nome;
        // A state without a fixture file gets a valid empty list, not an error.
        if (!std::filesystem::exists(caminho)) return "[]";
        std::ifstream arquivo(caminho, std::ios::binary);
        std::ostringstream texto;
        texto << arquivo.rdbuf();
        return texto.str();
    }

    static std::string SessentaMunicipios() {
        std::string json = "[";
        // The codes run from 1700010 to 1700600, seven digits like real ones, and differ even
        // without their last digit.
        for (int i = 1; i <= 60; ++i) {
            const std::string uf =
                R"({"id":17,"sigla":"TO","nome":"Tocantins","regiao":{"id":1,"sigla":"N","nome":"Norte"}})";
            json += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(1700000 + i * 10) +
                    R"(,"nome":"Cidade )" + std::to_string(i) +
                    R"(","microrregiao":{"id":17001,"nome":"M","mesorregiao":{"id":1701,"nome":"M","UF":)" + uf + "}}}";
        }
        return json + "]";
    }

    static std::string Indicadores(const std::string& indicadores, const std::string& localidades) {
        std::vector<long long> codigos;
        std::istringstream lista(localidades);
        // Empty pieces between bars are skipped; a piece that does not start with a number makes
        // stoll throw.
        for (std::string codigo; std::getline(lista, codigo, '|');)
            if (!codigo.empty()) codigos.push_back(std::stoll(codigo));
        std::string json = "[";
        std::istringstream ids(indicadores);
        bool primeiro = true;
        for (std::string id; std::getline(ids, id, '|');) {
            // Any id other than these two gets the population form of the value.
            const bool area = id == "48980" || id == "29167";
            json += std::string(primeiro ? "" : ",") + R"({"id":)" + id + R"(,"res":[)";
            primeiro = false;
            for (std::size_t i = 0; i < codigos.size(); ++i) {
                const long long c = codigos[i];
                const bool estado = c < 100;
                // State 35 gives area "52.500000", as to_string writes six decimals, and
                // population "35000". Municipality 3550308 gives "308.25" and "50308".
                const std::string valor = estado
                                              ? (area ? std::to_string(c * 1.5) : std::to_string(c * 1000))
                                              : (area ? std::to_string(c % 1000) + ".25" : std::to_string(c % 100000));
                // Municipalities are answered without their last digit, so 3550308 comes back as
                // "355030" and the client has to match it to the full code. The older year holds
                // 1, which shows up if the wrong year is read.
                json += std::string(i ? "," : "") + R"({"localidade":")" + std::to_string(estado ? c : c / 10) +
                        R"(","res":{"2010":"1","2022":")" + valor + R"("}})";
            }
            json += "]}";
        }
        return json + "]";
    }

    void Responder(const httplib::Request& req, httplib::Response& res, std::string json) {
        {
            // The lock covers only the recording. This happens before the failure checks, so
            // requests answered with 500 are counted too.
            std::lock_guard guard(trava_);
            pedidos_.push_back({req.path, req.get_header_value("Accept-Encoding")});
        }
        for (const auto& f : falhas)
            if (req.path == f) {
                res.status = 500;
                return;
            }
        // Replaced before compression, so the broken text still arrives in a valid encoding and
        // only the JSON reading can fail.
        for (const auto& c : corrompidos)
            if (req.path == c) json = "<html>erro</html>";
        using quiravel::test::Compactar;
        using quiravel::test::Moldura;
        // clang-format off
        switch (corpo) {
            case Corpo::Plano: break;
            case Corpo::GZip: json = Compactar(json, Moldura::GZip); res.set_header("Content-Encoding", "gzip"); break;
            case Corpo::ZLib: json = Compactar(json, Moldura::ZLib); res.set_header("Content-Encoding", "deflate"); break;
            case Corpo::DeflateCru:
                json = Compactar(json, Moldura::DeflateCru);
                res.set_header("Content-Encoding", "deflate");
                break;
        }
        // clang-format on
        res.set_content(json, "application/json;charset=utf-8");
    }

    quiravel::test::ServidorHttpLocal local_;
    // Mutable so that the const method Pedidos can lock it.
    mutable std::mutex trava_;
    std::vector<Pedido> pedidos_;
};

}  // namespace zori::test
