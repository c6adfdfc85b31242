#pragma once
// A fiscal integrator program played inside the test, and a clock whose waits pass at once.
//
// The client's every wait advances the clock and then lets the integrator act, as the real
// program would meanwhile: it takes the command files of its input folder, answers each
// through the test's function into its output folder and deletes the command.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "collection/Leitor.h"
#include "tests/support/TempFolder.h"
#include "webservices/integrador/RelogioIntegrador.h"

namespace zori::test {

class TRelogioDeTeste : public TRelogioIntegrador {
public:
    TDateTime inicio = TDateTime::Encode(2024, 5, 17, 10, 20, 30);
    std::chrono::milliseconds decorrido{0};
    std::function<void()> aoEsperar;

    TDateTime Agora() const override { return inicio.AddDays(decorrido.count() / 86'400'000.0); }
    std::chrono::milliseconds Decorrido() const override { return decorrido; }
    void Esperar(std::chrono::milliseconds tempo) override {
        decorrido += tempo;
        if (aoEsperar) aoEsperar();
    }
};

inline std::string LerArquivo(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), {}};
}

inline void EscreverArquivo(const std::filesystem::path& arquivo, std::string_view texto) {
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
}

// The session number a command or answer carries in <Identificador><Valor>.
inline int SessaoDe(const std::string& texto) {
    TLeitor leitor;
    leitor.Arquivo = texto;
    if (leitor.rExtrai(1, "Identificador").empty()) return -1;
    return leitor.rCampo(TpcnTipoCampo::tcInt, "Valor").Inteiro();
}

struct TComandoRecebido {
    std::string arquivo;  // file name without folder
    std::string texto;    // bytes as written
    std::chrono::milliseconds quando;
};

class TIntegradorFalso {
public:
    quiravel::test::TempFolder pasta;
    const std::filesystem::path entrada = pasta.Path() / "Input";
    const std::filesystem::path saida = pasta.Path() / "Output";
    TRelogioDeTeste relogio;

    // The answer to one command; empty: the command is taken and never answered.
    std::function<std::string(int sessao, const std::string& comando)> responder;
    // Which command files it takes (by name); every one when unset. A stopped integrator
    // takes none.
    std::function<bool(const std::string& arquivo)> aceitar;
    // Whether it leaves a command file in place after answering it.
    bool manterComando = false;
    std::vector<TComandoRecebido> recebidos;
    // Every file name seen in the input folder, in the order first seen.
    std::vector<std::string> vistos;

    TIntegradorFalso() {
        std::filesystem::create_directories(entrada);
        std::filesystem::create_directories(saida);
        relogio.aoEsperar = [this] { Agir(); };
    }

    // The body of a normal answer of the session, inside the integrator's frame.
    static std::string Resposta(int sessao, std::string_view corpo) {
        return "<Integrador><Identificador><Valor>" + std::to_string(sessao) + "</Valor></Identificador>" +
               std::string(corpo) + "</Integrador>";
    }

private:
    void Visto(const std::string& nome) {
        if (std::find(vistos.begin(), vistos.end(), nome) == vistos.end()) vistos.push_back(nome);
    }

    void Agir() {
        std::vector<std::filesystem::path> arquivos;
        for (const auto& item : std::filesystem::directory_iterator(entrada)) arquivos.push_back(item.path());
        std::sort(arquivos.begin(), arquivos.end());
        for (const auto& arquivo : arquivos) {
            const std::string nome = arquivo.filename().string();
            Visto(nome);
            if (arquivo.extension() != ".xml" || (aceitar && !aceitar(nome))) continue;
            const std::string texto = LerArquivo(arquivo);
            recebidos.push_back({nome, texto, relogio.decorrido});
            if (!manterComando) std::filesystem::remove(arquivo);
            const std::string resposta = responder ? responder(SessaoDe(texto), texto) : std::string();
            if (!resposta.empty()) EscreverArquivo(saida / ("resp-" + nome), resposta);
        }
    }
};

}  // namespace zori::test
