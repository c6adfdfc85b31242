// The NFC-e security-code administration (admCscNFCe): query the active codes (150), ask for a
// new one (151; 153 when two were active and the older was revoked to make room), revoke one
// (152). No schema of this message is published: its shape is checked here, element by
// element, and the SOAP header it always carries (nfeCabecMsg with cUF and versaoDados)
// must be there (242), name the state (409) the double serves (410) and the message's
// version (411, 545).
#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/estado/Codigos.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace zori::autoridade {
namespace {

// No public code names a code to revoke that is not among the active ones: the double's own
// (see the table of invented codes in the README).
constexpr int kCscNaoLocalizado = 998;

// At most this many codes of a taxpayer are active at once.
constexpr std::size_t kAtivos = 2;

constexpr std::array<TCodigo, 5> kMotivosCsc{{
    {150, "Consulta de CSC realizada com sucesso"},
    {151, "Novo CSC gerado com sucesso"},
    {152, "CSC revogado com sucesso"},
    {153, "Novo CSC gerado; o mais antigo dos dois ativos foi revogado"},
    {kCscNaoLocalizado, "Rejeição: CSC a revogar não localizado entre os ativos"},
}};

std::string MotivoCsc(int cStat, const std::string& xMotivo = {}) {
    if (!xMotivo.empty()) return Motivo(cStat, xMotivo);
    for (const TCodigo& c : kMotivosCsc)
        if (c.cStat == cStat) return std::string(c.xMotivo);
    return Motivo(cStat);
}

bool Alfanumerico(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool Entre(std::string_view texto, std::size_t minimo, std::size_t maximo) {
    return texto.size() >= minimo && texto.size() <= maximo;
}

// Empty when the message has the shape of the request; otherwise what is wrong with it.
std::string ConferirForma(const xmlNode* raiz) {
    if (!EhElemento(raiz, "admCscNFCe", kNamespaceNFe)) return "a mensagem não é admCscNFCe";
    if (Atributo(raiz, "versao") != "1.00") return "versao diferente de 1.00";
    const std::vector<xmlNode*> filhos = Filhos(raiz);
    const std::string indOp = TextoDoFilho(raiz, "indOp");
    const std::size_t esperados = indOp == "3" ? 4 : 3;
    const char* nomes[] = {"tpAmb", "indOp", "raizCNPJ", "dadosCsc"};
    if (filhos.size() != esperados) return "elementos diferentes dos do pedido";
    for (std::size_t i = 0; i < esperados; ++i)
        if (!EhElemento(filhos[i], nomes[i], kNamespaceNFe)) return std::string("esperado ") + nomes[i];
    const std::string tpAmb = Texto(filhos[0]);
    if (tpAmb != "1" && tpAmb != "2") return "tpAmb inválido";
    if (indOp != "1" && indOp != "2" && indOp != "3") return "indOp inválido";
    if (!SoDigitos(Texto(filhos[2]), 8)) return "raizCNPJ deve ter 8 dígitos";
    if (esperados == 4) {
        const std::vector<xmlNode*> dados = Filhos(filhos[3]);
        if (dados.size() != 2 || !EhElemento(dados[0], "idCsc", kNamespaceNFe) ||
            !EhElemento(dados[1], "codigoCsc", kNamespaceNFe))
            return "dadosCsc deve ter idCsc e codigoCsc";
        const std::string id = Texto(dados[0]);
        const std::string codigo = Texto(dados[1]);
        if (id.size() < 6 || !SoDigitos(id, id.size())) return "idCsc deve ter ao menos 6 dígitos";
        if (!Entre(codigo, 16, 36) || !Alfanumerico(codigo)) return "codigoCsc deve ter de 16 a 36 letras ou dígitos";
    }
    return {};
}

// The code the SOAP header refuses the message with (MSG-242, MSG-409, MSG-410, MSG-411,
// MSG-545); 0 when it holds.
int CodigoDoCabecalho(const xmlNode* cabecalho, const xmlNode* raiz, int cUF) {
    if (cabecalho == nullptr) return 242;
    if (Filho(cabecalho, "cUF") == nullptr) return 409;
    if (TextoDoFilho(cabecalho, "cUF") != std::to_string(cUF)) return 410;
    if (Filho(cabecalho, "versaoDados") == nullptr) return 411;
    if (TextoDoFilho(cabecalho, "versaoDados") != Atributo(raiz, "versao")) return 545;
    return 0;
}

std::string NovoCodigo() {
    unsigned char bytes[18];
    RAND_bytes(bytes, sizeof bytes);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string codigo;
    for (const unsigned char b : bytes) {
        codigo += kHex[b >> 4];
        codigo += kHex[b & 15];
    }
    return codigo;
}

std::string DadosCsc(const TCsc& csc) {
    char id[16];
    std::snprintf(id, sizeof id, "%06d", csc.id);
    return "<dadosCsc>" + Elemento("idCsc", id) + Elemento("codigoCsc", csc.codigo) + "</dadosCsc>";
}

class TServicoCsc : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    std::string Processar(TMensagem& m) override {
        if (const int cabecalho = CodigoDoCabecalho(m.soap->cabecalho, m.raiz, r_.configuracao.cUF); cabecalho != 0)
            return Recusar(m, cabecalho, {});
        if (const std::string forma = ConferirForma(m.raiz); !forma.empty())
            return Recusar(m, 215, Motivo(215) + " [" + forma + "]");
        if (TextoDoFilho(m.raiz, "tpAmb") != std::to_string(r_.configuracao.ambiente)) return Recusar(m, 252, {});
        const std::string raiz = TextoDoFilho(m.raiz, "raizCNPJ");
        if (!m.cnpjTransmissor.empty() && m.cnpjTransmissor.substr(0, 8) != raiz) return Recusar(m, 213, {});

        std::vector<TCsc>& codigos = r_.estado.cscs[raiz];
        const std::string indOp = TextoDoFilho(m.raiz, "indOp");
        if (indOp == "1") {
            std::string ativos;
            for (const TCsc& c : codigos)
                if (c.ativo) ativos += DadosCsc(c);
            return Resposta(m, 150, MotivoCsc(150), ativos);
        }
        if (indOp == "2") {
            const auto ativos = std::count_if(codigos.begin(), codigos.end(), [](const TCsc& c) { return c.ativo; });
            const bool semVaga = static_cast<std::size_t>(ativos) >= kAtivos;
            if (semVaga) {
                TCsc& maisAntigo = *std::find_if(codigos.begin(), codigos.end(), [](const TCsc& c) { return c.ativo; });
                maisAntigo.ativo = false;
                maisAntigo.revogacao = m.agora;
            }
            codigos.push_back({static_cast<int>(codigos.size()) + 1, NovoCodigo(), true, {}});
            const int cStat = semVaga ? 153 : 151;
            return Resposta(m, cStat, MotivoCsc(cStat), DadosCsc(codigos.back()));
        }
        const xmlNode* dados = Filho(m.raiz, "dadosCsc");
        const int id = std::stoi(TextoDoFilho(dados, "idCsc"));
        const std::string codigo = TextoDoFilho(dados, "codigoCsc");
        for (TCsc& c : codigos)
            if (c.ativo && c.id == id && c.codigo == codigo) {
                c.ativo = false;
                c.revogacao = m.agora;
                return Resposta(m, 152, MotivoCsc(152), DadosCsc(c));
            }
        return Recusar(m, kCscNaoLocalizado, {});
    }

    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        return Resposta(m, cStat, MotivoCsc(cStat, xMotivo), {});
    }

private:
    std::string Resposta(const TMensagem& m, int cStat, const std::string& xMotivo, const std::string& dados) {
        std::string indOp = TextoDoFilho(m.raiz, "indOp");
        if (indOp != "2" && indOp != "3") indOp = "1";
        return "<retAdmCscNFCe versao=\"1.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\">" +
               Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) + Elemento("indOp", indOp) +
               Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) + dados + "</retAdmCscNFCe>";
    }
};

}  // namespace

std::unique_ptr<TServicoAutoridade> NovoServicoCsc(TRecursos& recursos) {
    return std::make_unique<TServicoCsc>(recursos);
}

}  // namespace zori::autoridade
