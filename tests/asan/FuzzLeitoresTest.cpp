// A bounded mutation loop over the text reader, the NF-e reader, the writer and the
// processed-document writer, run under AddressSanitizer. Seeds are the real documents of the
// shared samples folder (when it is beside the project) and the reader tests' fixtures; each
// round mutates one with the edits that broke these readers before: markup and entities
// spliced in, ranges cut or repeated, quotes swapped, comments and CDATA sections opened.
//
// What must hold for every input:
//  - reading raises nothing but the reader's own errors (EZORiException and its kin);
//  - a document the NF-e reader accepted, written again by the writer, is well-formed XML
//    (for input that is valid UTF-8: the reader does not repair encodings);
//  - the processed-document writer never reports success for a text that is not well-formed;
//  - no read, write or free outside its memory (AddressSanitizer stops the program).
//
// The loop runs kRodadas rounds from a fixed seed, so every run checks the same inputs
// however fast the machine is; the environment variables QUIRAVEL_FUZZ_RODADAS and
// QUIRAVEL_FUZZ_SEMENTE run it longer or from another seed. A failure names the seed and
// the round, and writes the input that broke the rule beside the test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "collection/Leitor.h"
#include "collection/NFeR.h"
#include "collection/ProcNFeW.h"
#include "component/utilitarios/ChaveAcesso.h"
#include "model/NFeW.h"
#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "tests/support/ConferenciaXml.h"
#include "tests/support/TempFolder.h"

namespace zori {
namespace {

namespace fs = std::filesystem;

constexpr long kRodadas = 2000;
constexpr std::uint64_t kSemente = 20261212;

long NumeroDoAmbiente(const char* nome, long padrao) {
    const char* valor = std::getenv(nome);
    return valor ? std::strtol(valor, nullptr, 10) : padrao;
}

// The writer's fiscal utilities, reduced to what a fuzzed document needs: the real key
// builder, and every check passing (their verdicts only add alerts).
class TUtilitariosDoFuzz final : public TNFeWUtilitarios {
public:
    std::string GerarChaveAcesso(int aUF, TDateTime aDataEmissao, std::string_view aCNPJ, int aSerie, int aNumero,
                                 int atpEmi, int aCodigo, int aModelo, int aSiteAutorizador) const override {
        return dfeutil::GerarChaveAcesso(aUF, aDataEmissao, aCNPJ, aSerie, aNumero, atpEmi, aCodigo, aModelo,
                                         aSiteAutorizador);
    }
    int ExtrairCodigoChaveAcesso(std::string_view aChave) const override {
        return dfeutil::ExtrairCodigoChaveAcesso(aChave);
    }
    int ExtrairDigitoChaveAcesso(std::string_view aChave) const override {
        return dfeutil::ExtrairDigitoChaveAcesso(aChave);
    }
    bool ValidarMunicipio(int) const override { return true; }
    bool ValidarUF(std::string_view) const override { return true; }
    int ValidarCodigoPais(int) const override { return 1; }
    bool ValidarIE(std::string_view, std::string_view) const override { return true; }
    bool ValidarISUF(std::string_view) const override { return true; }
    bool ValidaRE(std::string_view) const override { return true; }
    bool ValidaDrawback(std::string_view) const override { return true; }
    bool ValidaRECOPI(std::string_view) const override { return true; }
    bool ValidaNVE(std::string_view) const override { return true; }
    bool ValidarCListServ(int) const override { return true; }
    bool ValidarMod(int, double) const override { return true; }
    std::string ValidarGTIN(std::string_view) const override { return {}; }
    std::string CalcularHashCSRT(std::string_view, std::string_view) const override { return {}; }
    int ObterCodigoMunicipio(std::string_view, std::string_view, std::string_view) const override { return 0; }
    std::string ObterNomeMunicipio(int, std::string& xUF, std::string_view, bool) const override {
        xUF.clear();
        return {};
    }
};

std::string LerArquivo(const fs::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>());
}

std::vector<std::string> Sementes() {
    std::vector<std::string> sementes;
    const fs::path pastas[] = {fs::path(QUIRAVEL_TEST_SHARED_DIR) / "samples",
                               fs::path(QUIRAVEL_TEST_SOURCE_DIR) / "tests" / "fixtures" / "collection"};
    for (const fs::path& pasta : pastas) {
        std::error_code erro;
        for (const auto& entrada : fs::directory_iterator(pasta, erro))
            if (entrada.path().extension() == ".xml") sementes.push_back(LerArquivo(entrada.path()));
    }
    return sementes;
}

// Strict UTF-8: no stray or missing continuation byte, no overlong form, no surrogate,
// nothing past U+10FFFF.
bool Utf8Valido(std::string_view s) {
    // clang-format off
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >> 4) == 0xE ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : -1;
        if (extra < 0 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        const auto segundo = extra > 0 ? static_cast<unsigned char>(s[i + 1]) : 0;
        if ((c == 0xE0 && segundo < 0xA0) || (c == 0xED && segundo >= 0xA0) || (c == 0xF0 && segundo < 0x90) ||
            (c == 0xF4 && segundo >= 0x90))
            return false;
        i += extra + 1;
    }
    // clang-format on
    return true;
}

// Markup, entities and breaks spliced into the documents.
const std::vector<std::string>& Fichas() {
    // clang-format off
    static const std::vector<std::string> fichas = {
        "<", ">", "</", "/>", "<!--", "-->", "<![CDATA[", "]]>", "]]]]>", "&", "&amp;", "&lt;", "&#1;", "&#xD800;",
        "&#65;", "&#x10FFFF;", "&#99999999999;", "'", "\"", "=", " ", "\r\n", "\n", "\x01", "<protNFe>",
        "</protNFe>", "<protNFe versao=\"4.00\">", "<infProt>", "<chNFe>", "<nProt>", "<det nItem=\"1\">",
        "<det nItem='2'>", "</det>", "<infNFe versao='4.00' Id='NFe", "Id=\"NFe", "<qrCode>", "</qrCode>",
        "<urlChave>", "<xProd>", "<infAdProd>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<total>", "<nfeProc>",
        "</nfeProc>", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">", "</NFe>", "<DigestValue>", "<digVal>",
        "<xMsg>", "<cMsg>", "9999999999999999999999", "-1", "2024-13-45T99:99:99", "<obsCont xCampo=\"",
    };
    // clang-format on
    return fichas;
}

class TMutador {
public:
    TMutador(std::uint64_t semente, const std::vector<std::string>& sementes)
        : FGerador(semente), FSementes(sementes) {}

    std::string Mutar(std::string texto) {
        const int edicoes = 1 + static_cast<int>(Ate(4));
        for (int i = 0; i < edicoes; ++i) Editar(texto);
        return texto;
    }
    std::size_t Ate(std::size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(FGerador);
    }
    const std::string& QualquerSemente() { return FSementes[Ate(FSementes.size())]; }

private:
    void Editar(std::string& t) {
        const std::size_t p = Ate(t.size() + 1);
        const std::size_t n = 1 + Ate(std::min<std::size_t>(64, t.size() - std::min(p, t.size()) + 1));
        switch (Ate(7)) {
            case 0: t.erase(p, n); break;
            case 1: t.insert(Ate(t.size() + 1), t.substr(p, n)); break;
            case 2: t.insert(p, Fichas()[Ate(Fichas().size())]); break;
            case 3:
                if (p < t.size()) t[p] = static_cast<char>(0x20 + Ate(0x5F));
                break;
            case 4:  // quotes swapped over a stretch
                for (std::size_t i = p; i < std::min(t.size(), p + 16 * n); ++i)
                    if (t[i] == '"' || t[i] == '\'') t[i] = t[i] == '"' ? '\'' : '"';
                break;
            case 5: {
                const std::string& outra = QualquerSemente();
                const std::size_t q = Ate(outra.size() + 1);
                t.insert(p, outra.substr(q, 1 + Ate(256)));
                break;
            }
            default:  // a whole element repeated many times, for the growth faults
                t.insert(p, [&] {
                    std::string repetido;
                    const std::string& ficha = Fichas()[Ate(Fichas().size())];
                    for (std::size_t k = Ate(2000); k > 0; --k) repetido += ficha;
                    return repetido;
                }());
                break;
        }
    }

    std::mt19937_64 FGerador;
    const std::vector<std::string>& FSementes;
};

// The NF-e reader over the text as the collection hands it over; false when the reader
// refused it with its own error.
bool Ler(const std::string& texto, TNFe& nfe) {
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = ReplaceAll(texto, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
    try {
        leitor.LerXml();
        return true;
    } catch (const EZORiException&) {
        return false;
    }
}

// Field and group reads of the text reader on their own.
void LerCampos(const std::string& texto, TMutador& mutador) {
    static const char* tags[] = {"infNFe", "ide",   "det",   "prod",  "xProd", "protNFe", "chNFe",
                                 "qrCode", "nItem", "dhEmi", "vProd", "Id",    "versao",  "a"};
    TLeitor leitor;
    leitor.Arquivo = texto;
    leitor.Grupo = texto;
    const char* tag = tags[mutador.Ate(std::size(tags))];
    try {
        leitor.rAtributo(std::string(tag) + "=", tags[mutador.Ate(std::size(tags))]);
        leitor.rCampo(TpcnTipoCampo::tcStr, tag);
        leitor.rExtrai(1, tag, "", 1 + static_cast<int>(mutador.Ate(3)));
        leitor.rCampo(TpcnTipoCampo::tcDatHor, tags[mutador.Ate(std::size(tags))]);
        leitor.rCampo(TpcnTipoCampo::tcDe2, tags[mutador.Ate(std::size(tags))]);
        leitor.PercorrerGrupos(1 + static_cast<int>(mutador.Ate(2)), tag, "", [&] {
            leitor.rExtrai(2, tags[mutador.Ate(std::size(tags))]);
            return true;
        });
    } catch (const EZORiException&) {
    }
}

TEST(FuzzLeitores, ReadersAndWritersHoldTheirRulesOnMutatedDocuments) {
    const std::vector<std::string> sementes = Sementes();
    if (sementes.empty()) GTEST_SKIP() << "no seed documents";
    const auto semente = static_cast<std::uint64_t>(NumeroDoAmbiente("QUIRAVEL_FUZZ_SEMENTE", kSemente));
    const long rodadas = NumeroDoAmbiente("QUIRAVEL_FUZZ_RODADAS", kRodadas);
    const TUtilitariosDoFuzz utilitarios;
    TMutador mutador(semente, sementes);
    quiravel::test::TempFolder pasta;

    long rodada = 0;
    std::string texto;
    const auto falhar = [&](const std::string& regra) {
        const fs::path guardado = fs::current_path() / ("fuzz-falha-" + std::to_string(rodada) + ".xml");
        std::ofstream(guardado, std::ios::binary) << texto;
        ADD_FAILURE() << regra << " (seed " << semente << ", round " << rodada << ", input in " << guardado << ")";
    };

    for (; rodada < rodadas; ++rodada) {
        texto = mutador.Mutar(mutador.QualquerSemente());
        try {
            LerCampos(texto, mutador);

            TNFe nfe;
            if (Ler(texto, nfe)) {
                TNFeW escritor(nfe, utilitarios);
                escritor.GerarXml();
                if (Utf8Valido(texto) && !quiravel::test::BemFormado(escritor.Gerador.ArquivoFormatoXML))
                    falhar("the writer wrote a malformed document from a text the reader accepted:\n" +
                           escritor.Gerador.ArquivoFormatoXML.substr(0, 2000));
            }

            TProcNFe processado;
            processado.Versao = "4.00";
            processado.XML_NFe = texto;
            processado.XML_prot = mutador.Mutar(mutador.QualquerSemente());
            if (GerarXMLProcNFe(processado) && !quiravel::test::BemFormado(processado.Gerador.ArquivoFormatoXML))
                falhar("the wrapper reported success for a malformed text");

            if (rodada % 16 == 0) {
                // The modes that read the document and a receipt-query reply from files.
                TProcNFe recibo;
                recibo.Versao = "4.00";
                recibo.PathNFe = (pasta.Path() / "nfe.xml").string();
                recibo.PathRetConsReciNFe = (pasta.Path() / "rec.xml").string();
                std::ofstream(recibo.PathNFe, std::ios::binary) << texto;
                std::ofstream(recibo.PathRetConsReciNFe, std::ios::binary) << mutador.Mutar(texto);
                if (GerarXMLProcNFe(recibo) && !quiravel::test::BemFormado(recibo.Gerador.ArquivoFormatoXML))
                    falhar("the wrapper of a receipt reply reported success for a malformed text");
            }
        } catch (const std::exception& e) {
            falhar(std::string("an exception the readers do not raise: ") + typeid(e).name() + ": " + e.what());
        }
        if (::testing::Test::HasFailure()) break;
    }
    RecordProperty("rounds", static_cast<int>(rodada));
}

}  // namespace
}  // namespace zori
