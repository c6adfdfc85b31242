// Number voiding (inutNFe): a signed request of the double's state (250 for another) and an
// issuer whose CNPJ holds (489), whose Id is the concatenation of its fields, voids a range
// never used (102); a year before 2006 answers 454, a year to come 453, a
// reversed range 224, one of more than 10,000 numbers 201; the same range again answers 563,
// a range that meets a voided one 256, a range holding a number already authorised 241.
// When asked, a CNPJ's range in the series 900 to 999 is refused (266).
#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Xml.h"

#include <cstdio>

namespace zori::autoridade {
namespace {

// The first year numbers can be voided in, and the most numbers one request voids.
constexpr std::string_view kPrimeiroAno = "06";
constexpr int kMaiorFaixa = 10000;

struct TFaixa {
    std::string id, cnpj, cpf, ano;
    int cUF = 0, tpAmb = 0, modelo = 0, serie = 0, inicio = 0, fim = 0;
};

TFaixa LerFaixa(const xmlNode* inut) {
    const xmlNode* inf = Filho(inut, "infInut");
    TFaixa f;
    f.id = Atributo(inf, "Id");
    f.cnpj = TextoDoFilho(inf, "CNPJ");
    f.cpf = TextoDoFilho(inf, "CPF");
    f.ano = TextoDoFilho(inf, "ano");
    f.cUF = std::stoi(TextoDoFilho(inf, "cUF"));
    f.tpAmb = std::stoi(TextoDoFilho(inf, "tpAmb"));
    f.modelo = std::stoi(TextoDoFilho(inf, "mod"));
    f.serie = std::stoi(TextoDoFilho(inf, "serie"));
    f.inicio = std::stoi(TextoDoFilho(inf, "nNFIni"));
    f.fim = std::stoi(TextoDoFilho(inf, "nNFFin"));
    return f;
}

// "ID", the state, the year, the issuer in 14 digits (a CPF behind "000"), the model, the
// series and both ends of the range.
std::string IdDaFaixa(const TFaixa& f) {
    char id[64];
    std::snprintf(id, sizeof id, "ID%02d%s%s%02d%03d%09d%09d", f.cUF, f.ano.c_str(),
                  (f.cpf.empty() ? f.cnpj : "000" + f.cpf).c_str(), f.modelo, f.serie, f.inicio, f.fim);
    return id;
}

bool Cruzam(const TInutilizacao& i, const TFaixa& f, const std::string& emitente) {
    return i.cnpj == emitente && i.modelo == f.modelo && i.serie == f.serie && i.inicio <= f.fim && f.inicio <= i.fim;
}

class TServicoInutilizacao : public TServicoAutoridade {
public:
    using TServicoAutoridade::TServicoAutoridade;

    std::string Processar(TMensagem& m) override {
        const TFaixa f = LerFaixa(m.raiz);
        const std::string emitente = f.cpf.empty() ? f.cnpj : f.cpf;
        if (f.tpAmb != r_.configuracao.ambiente) return Recusar(m, 252, {});
        const TResultadoAssinatura assinatura = r_.assinaturas.Verificar(m.documento.get(), m.raiz, "infInut", m.agora);
        if (assinatura.cStat != 0) return Recusar(m, assinatura.cStat, {});
        if (f.cUF != r_.configuracao.cUF) return Recusar(m, 250, {});
        if (!f.cnpj.empty() && !CnpjValido(f.cnpj)) return Recusar(m, 489, {});
        if (!f.cnpj.empty() && assinatura.cnpjCertificado.substr(0, 8) != f.cnpj.substr(0, 8))
            return Recusar(m, 213, {});
        if (f.id != IdDaFaixa(f)) return Recusar(m, 502, {});
        // Optional: the rule could not be confirmed.
        if (r_.configuracao.Ligada("inutilizacao900") && !f.cnpj.empty() && SerieReservada(f.serie))
            return Recusar(m, 266, {});
        if (f.ano < kPrimeiroAno) return Recusar(m, 454, {});
        if (f.ano > DataDoEstado(m.agora, f.cUF).substr(2, 2)) return Recusar(m, 453, {});
        if (f.inicio > f.fim) return Recusar(m, 224, {});
        if (f.fim - f.inicio >= kMaiorFaixa) return Recusar(m, 201, {});

        for (const TInutilizacao& i : r_.estado.inutilizacoes)
            if (Cruzam(i, f, emitente)) return Recusar(m, i.inicio == f.inicio && i.fim == f.fim ? 563 : 256, {});
        for (const auto& [chave, nota] : r_.estado.notas)
            if (nota.cnpj == emitente && nota.modelo == std::to_string(f.modelo) && std::stoi(nota.serie) == f.serie &&
                std::stoi(nota.numero) >= f.inicio && std::stoi(nota.numero) <= f.fim)
                return Recusar(m, 241, {});

        TInutilizacao inutilizacao;
        inutilizacao.cnpj = emitente;
        inutilizacao.modelo = f.modelo;
        inutilizacao.serie = f.serie;
        inutilizacao.inicio = f.inicio;
        inutilizacao.fim = f.fim;
        inutilizacao.nProt = r_.estado.NovoProtocolo(f.cUF, m.agora);
        r_.estado.inutilizacoes.push_back(inutilizacao);
        return Resposta(m, 102, Motivo(102), inutilizacao.nProt);
    }

    std::string Recusar(const TMensagem& m, int cStat, const std::string& xMotivo) override {
        return Resposta(m, cStat, Motivo(cStat, xMotivo), {});
    }

    // Mato Grosso's layout lets an issuer with a CPF void its numbers.
    std::optional<std::string_view> SchemaDaMensagem(const TMensagem& m) const override {
        if (TextoDoFilho(Filho(m.raiz, "infInut"), "cUF") == "51") return "MT_inutNFe_v4.00.xsd";
        return std::nullopt;
    }

private:
    // The answer repeats the range asked; a voiding homologated carries its protocol.
    std::string Resposta(const TMensagem& m, int cStat, const std::string& xMotivo, const std::string& nProt) {
        const xmlNode* inf = Filho(m.raiz, "infInut");
        const int cUF = EstadoDoPedido(r_, TextoDoFilho(inf, "cUF"));
        // Only the fields that fit the reply's layout: a refused request may hold anything.
        struct TCampo {
            const char* nome;
            std::size_t minimo, maximo;
        };
        std::string faixa;
        for (const TCampo c : {TCampo{"ano", 2, 2}, TCampo{"CNPJ", 14, 14}, TCampo{"mod", 2, 2}, TCampo{"serie", 1, 3},
                               TCampo{"nNFIni", 1, 9}, TCampo{"nNFFin", 1, 9}}) {
            const std::string valor = TextoDoFilho(inf, c.nome);
            if (valor.size() >= c.minimo && valor.size() <= c.maximo && SoDigitos(valor, valor.size()))
                faixa += Elemento(c.nome, valor);
        }
        return "<retInutNFe versao=\"4.00\" xmlns=\"" + std::string(kNamespaceNFe) + "\"><infInut" +
               (nProt.empty() ? "" : " Id=\"ID" + nProt + "\"") + ">" +
               Elemento("tpAmb", std::to_string(r_.configuracao.ambiente)) + Elemento("verAplic", kVerAplic) +
               Elemento("cStat", std::to_string(cStat)) + Elemento("xMotivo", xMotivo) +
               Elemento("cUF", std::to_string(cUF)) + faixa + Elemento("dhRecbto", DataHoraDoEstado(m.agora, cUF)) +
               (nProt.empty() ? "" : Elemento("nProt", nProt)) + "</infInut></retInutNFe>";
    }
};

}  // namespace

std::unique_ptr<TServicoAutoridade> NovoServicoInutilizacao(TRecursos& recursos) {
    return std::make_unique<TServicoInutilizacao>(recursos);
}

}  // namespace zori::autoridade
