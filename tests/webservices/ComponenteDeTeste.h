#pragma once
// An NF-e component as the monitor configures it (NFC-e, layout 4.00, São Paulo, test
// environment), saving into a temporary folder and reading a services table the test writes.
// Every log line the component offers is kept.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "component/ZORiNFe.h"
#include "tests/support/TempFolder.h"

namespace zori::test {

inline std::filesystem::path PastaDeSchemas() {
    const char* env = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return env != nullptr ? std::filesystem::path(env) : std::filesystem::path(QUIRAVEL_TEST_SCHEMA_DIR);
}

// The message of the component's exception that `acao` raises; "(nada lançado)" when it
// raises none.
template <class F>
std::string ErroDe(F&& acao) {
    try {
        acao();
    } catch (const EZORiDFeException& e) {
        return e.what();
    }
    return "(nada lançado)";
}

// TComponente is TZORiNFe or a component built on it.
template <class TComponente>
struct TComponenteDeTesteDe {
    quiravel::test::TempFolder pasta;
    TComponente nfe;
    std::vector<std::string> log;
    // Declares every error line handled, so that Executar returns false instead of raising.
    bool tratarErros = false;

    TComponenteDeTesteDe() {
        TConfiguracoesNFe& conf = nfe.Configuracoes();
        conf.Geral().ModeloDF = TpcnModeloDF::moNFCe;
        conf.Geral().VersaoDF = TpcnVersaoDF::ve400;
        conf.WebServices().SetUF("SP");
        conf.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
        conf.Arquivos().SetPathSalvar((pasta.Path() / "salvos").string());
        conf.Arquivos().SetPathSchemas(PastaDeSchemas().string() + "/");
        conf.Arquivos().SetIniServicos((pasta.Path() / "ZORiNFeServicos.ini").string());
        // Both the messages and their envelopes are saved.
        conf.Geral().Salvar = true;
        conf.WebServices().Salvar = true;
        nfe.OnGerarLog = [this](const std::string& linha, bool& tratado) {
            log.push_back(linha);
            if (tratarErros && linha.starts_with("ERRO: ")) tratado = true;
        };
    }

    // Replaces the services table with this text (INI lines).
    void EscreverTabela(std::string_view texto) {
        std::ofstream(nfe.Configuracoes().Arquivos().IniServicos(), std::ios::binary | std::ios::trunc) << texto;
        nfe.Configuracoes().WebServices().Params.clear();
        nfe.LerParamsIni(false);
    }

    // Names of the files saved so far, sorted, each without its date-time prefix
    // ("ped-sta.xml" for "20261212101500-ped-sta.xml"), once each: a name saved again in a
    // later second is listed once.
    std::vector<std::string> Salvos() const {
        std::vector<std::string> nomes;
        const std::filesystem::path salvos = pasta.Path() / "salvos";
        if (!std::filesystem::exists(salvos)) return nomes;
        for (const auto& arquivo : std::filesystem::directory_iterator(salvos))
            nomes.push_back(SemPrefixo(arquivo.path().filename().string()));
        std::sort(nomes.begin(), nomes.end());
        nomes.erase(std::unique(nomes.begin(), nomes.end()), nomes.end());
        return nomes;
    }

    // The content of the last saved file of that name (without its prefix); empty when none.
    // The same name saved in two seconds gives two files: the later prefix is the later save.
    std::string LerSalvo(std::string_view nome) const {
        const std::filesystem::path salvos = pasta.Path() / "salvos";
        if (!std::filesystem::exists(salvos)) return {};
        std::filesystem::path ultimo;
        for (const auto& arquivo : std::filesystem::directory_iterator(salvos)) {
            if (SemPrefixo(arquivo.path().filename().string()) != nome) continue;
            if (ultimo.empty() || arquivo.path().filename() > ultimo.filename()) ultimo = arquivo.path();
        }
        if (ultimo.empty()) return {};
        std::ifstream entrada(ultimo, std::ios::binary);
        return {std::istreambuf_iterator<char>(entrada), {}};
    }

    static std::string SemPrefixo(const std::string& nome) {
        return nome.size() > 15 && nome[14] == '-' ? nome.substr(15) : nome;
    }
};

using TComponenteDeTeste = TComponenteDeTesteDe<TZORiNFe>;

}  // namespace zori::test
