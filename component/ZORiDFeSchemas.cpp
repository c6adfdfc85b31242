// The schema files of the installed schema folder: finding the file for a schema and a
// wanted version, or the closest older version.
#include "component/VersaoTexto.h"
#include "component/ZORiDFe.h"
#include "platform/StrUtils.h"

#include <algorithm>
#include <filesystem>

namespace zori {

namespace {

// Stands between schema name and version in a file name, as in "nfe_v4.00.xsd".
constexpr std::string_view kSeparadorVersao = "_v";

// The ".xsd" files of the folder, by name, in case-insensitive order.
std::vector<std::string> ArquivosXsd(const std::string& Pasta) {
    std::vector<std::string> nomes;
    std::error_code erro;
    // The error_code forms keep a missing or unreadable folder from throwing here; the list just
    // comes back empty and AchaArquivoSchema raises its own error.
    for (std::filesystem::directory_iterator it(Pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        const std::string nome = it->path().filename().string();
        // The length test comes first because the subtraction would wrap around on a shorter name.
        if (nome.size() > 4 && SameText(std::string_view(nome).substr(nome.size() - 4), ".xsd") &&
            !it->is_directory(erro))
            nomes.push_back(nome);
    }
    std::sort(nomes.begin(), nomes.end(),
              [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
    return nomes;
}

}  // namespace

// With an empty name LerServicoDeParams skips the schema lookup and keeps the version found in the
// address table.
std::string TZORiDFe::NomeServicoToNomeSchema(std::string_view) const { return {}; }

// Takes the text between the first "_v" and ".xsd": "nfe_v4.00.xsd" gives "4.00", and a name
// without "_v" gives an empty text.
std::string TZORiDFe::ExtrairVersaoNomeArquivoSchema(std::string_view NomeArquivo) const {
    const auto inicio = NomeArquivo.find(kSeparadorVersao);
    if (inicio == std::string_view::npos) return {};
    const std::string_view resto = NomeArquivo.substr(inicio + kSeparadorVersao.size());
    return std::string(resto.substr(0, resto.find(".xsd")));
}

std::string TZORiDFe::VersaoSchemaDoubleToString(double AVersao) const {
    return AVersao > 0 ? VersaoComDuasCasas(AVersao) : std::string();
}

double TZORiDFe::VersaoSchemaStringToDouble(std::string_view AVersao) const { return VersaoDeTexto(AVersao); }

// AVersao is the wanted version on entry and the version of the file found on return, 0 when there
// is none. An empty schema name returns before AVersao is touched.
std::string TZORiDFe::AchaArquivoSchema(std::string_view NomeSchema, double& AVersao) {
    if (NomeSchema.empty()) return {};

    const std::string pasta = FConfiguracoes->Arquivos().PathSchemas();
    // The file list is read once per folder and reused; a changed folder setting drops it so that
    // names from the old folder are not offered.
    if (pasta != FPathDeArquivosSchema) {
        FListaDeArquivosSchema.clear();
        FPathDeArquivosSchema = pasta;
    }
    if (FListaDeArquivosSchema.empty()) {
        FListaDeArquivosSchema = ArquivosXsd(pasta);
        if (FListaDeArquivosSchema.empty())
            throw EZORiDFeException("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
    }

    // The schema names of the layout do not always have the letter case of the official
    // file names (Nfe / nfe_v4.00.xsd), so every comparison ignores case.
    const std::string exato = AVersao > 0 ? std::string(NomeSchema) + std::string(kSeparadorVersao) +
                                                VersaoSchemaDoubleToString(AVersao) + ".xsd"
                                          : std::string(NomeSchema) + ".xsd";
    std::string resultado;
    double encontrada = 0;
    for (const std::string& nome : FListaDeArquivosSchema) {
        if (SameText(nome, exato)) {
            resultado = nome;
            encontrada = AVersao;
            break;
        }
    }
    // Without a wanted version only the exact unversioned name counts. Otherwise the highest
    // version not above the wanted one is taken: for 4.00, files of 2.00, 3.10 and 5.00 give 3.10.
    if (resultado.empty() && AVersao > 0) {
        const std::string prefixo = std::string(NomeSchema) + std::string(kSeparadorVersao);
        for (const std::string& nome : FListaDeArquivosSchema) {
            // The "_v" in the prefix keeps "nfe" from also matching a longer schema name that
            // begins with it.
            if (!StartsText(prefixo, nome)) continue;
            const double versao = VersaoSchemaStringToDouble(ExtrairVersaoNomeArquivoSchema(nome));
            if (versao > 0 && versao > encontrada && versao <= AVersao) {
                resultado = nome;
                encontrada = versao;
            }
        }
    }
    AVersao = encontrada;
    // Plain concatenation, so the configured folder has to end with a path delimiter.
    return resultado.empty() ? resultado : pasta + resultado;
}

}  // namespace zori
