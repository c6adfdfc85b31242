/*
 * Rewrites the text of a services table in the INI form. The text is split into sections, each
 * address line is moved to the double, the played services are put into the sections of the chosen
 * state and of the national environment, and everything is joined again. Lines that no step
 * touches, comments and blank ones included, keep their text and their relative order.
 */
#include "tests/authority/server/programa/TabelaServicos.h"

#include "tests/authority/server/pedidos/Servicos.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zori::autoridade {
namespace {

// Each name is used twice, as the value of a section's WSDL or SoapAction line and as the title of
// the section it refers to; sharing the constant keeps the two equal.
constexpr std::string_view kSecaoNamespaces = "AutoridadeLocal_WSDL";
constexpr std::string_view kSecaoAcoes = "AutoridadeLocal_SoapAction";

// The name is held without brackets and the lines as raw text, not as key and value, so that they
// can be written back as they came.
struct TSecao {
    std::string nome;
    std::vector<std::string> linhas;
};

// The cast to unsigned char matters: tolower is undefined for a negative value, which a byte of an
// accented letter gives where char is signed.
std::string Minusculas(std::string_view texto) {
    std::string s(texto);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Begins with a nameless section for the lines before the first title, so there is always a last
// section to add to.
std::vector<TSecao> Secoes(std::string_view texto) {
    std::vector<TSecao> secoes{{"", {}}};
    while (!texto.empty()) {
        // Without a final line break find returns npos; the minimum turns it into the rest of the
        // text, and the one below keeps the removal within bounds.
        const std::size_t fim = std::min(texto.find('\n'), texto.size());
        std::string linha(texto.substr(0, fim));
        texto.remove_prefix(std::min(fim + 1, texto.size()));
        // Must come before the title test, or "[X]" followed by a carriage return would pass for
        // an ordinary line.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (linha.starts_with("[") && linha.ends_with("]"))
            secoes.push_back({linha.substr(1, linha.size() - 2), {}});
        else
            secoes.back().linhas.push_back(linha);
    }
    return secoes;
}

// A web-service address (not a QR-code or consultation page) moved to the double.
std::string Apontar(const std::string& linha, const std::string& origem) {
    const std::size_t igual = linha.find('=');
    if (igual == std::string::npos || linha.starts_with(";") || linha.starts_with("URL-")) return linha;
    const std::string valor = linha.substr(igual + 1);
    const std::size_t esquema = valor.find("://");
    if (esquema == std::string::npos || !Minusculas(valor.substr(0, esquema)).starts_with("http")) return linha;
    const std::size_t caminho = valor.find('/', esquema + 3);
    return linha.substr(0, igual + 1) + origem + (caminho == std::string::npos ? "/" : valor.substr(caminho));
}

// Compares the key up to and including its underscore, without regard to case, so a line for
// another version of the service matches too. Each chaveTabela must hold an underscore: without
// one the prefix would be empty and match every line.
bool LinhaDoServico(const std::string& linha, const TDescricaoServico& servico) {
    const std::string_view chave = servico.chaveTabela;
    const std::string prefixo = Minusculas(chave.substr(0, chave.find('_') + 1));
    return Minusculas(linha).starts_with(prefixo);
}

// Names are compared exactly and the first match is taken; a section not found is created empty at
// the end of the table.
TSecao& Secao(std::vector<TSecao>& secoes, const std::string& nome) {
    for (TSecao& s : secoes)
        if (s.nome == nome) return s;
    secoes.push_back({nome, {}});
    return secoes.back();
}

// Every service the double plays, at its address, in place of whatever the section said.
void ListarServicos(TSecao& secao, const std::string& origem, bool nomesSoap, bool soNacionais) {
    for (const TDescricaoServico& d : kServicos) {
        const bool nacional = d.servico == TServico::Evento || d.servico == TServico::Distribuicao;
        if (soNacionais && !nacional) continue;
        // The old lines go before the new one is inserted, since the new one matches as well. For
        // the same reason no two services listed may share a prefix, or the second would erase the
        // first.
        std::erase_if(secao.linhas, [&](const std::string& l) { return LinhaDoServico(l, d); });
        const std::string_view caminho =
            soNacionais && d.servico == TServico::Evento ? kCaminhoEventoNacional : d.caminho;
        secao.linhas.insert(secao.linhas.begin(), std::string(d.chaveTabela) + "=" + origem + std::string(caminho));
    }
    if (nomesSoap) {
        std::erase_if(secao.linhas,
                      [](const std::string& l) { return l.starts_with("WSDL=") || l.starts_with("SoapAction="); });
        // Both go to the front, so the one inserted last, WSDL, is written first.
        secao.linhas.insert(secao.linhas.begin(), "SoapAction=" + std::string(kSecaoAcoes));
        secao.linhas.insert(secao.linhas.begin(), "WSDL=" + std::string(kSecaoNamespaces));
    }
}

}  // namespace

std::string TabelaApontada(std::string_view base, const TOpcoesTabela& opcoes) {
    // The port must be the one really in use, so the server has to be listening before the table
    // is made when port 0 was asked for.
    const std::string origem = "https://127.0.0.1:" + std::to_string(opcoes.porta);
    std::vector<TSecao> secoes = Secoes(base);
    for (TSecao& secao : secoes)
        for (std::string& linha : secao.linhas) linha = Apontar(linha, origem);

    // For SP in environment 2 the loop fills NFe_SP_H, NFe_AN_H, NFCe_SP_H and NFCe_AN_H.
    const std::string ambiente = opcoes.ambiente == 1 ? "P" : "H";
    for (const char* modelo : {"NFe", "NFCe"}) {
        ListarServicos(Secao(secoes, std::string(modelo) + "_" + opcoes.uf + "_" + ambiente), origem, opcoes.nomesSoap,
                       false);
        ListarServicos(Secao(secoes, std::string(modelo) + "_AN_" + ambiente), origem, opcoes.nomesSoap, true);
    }
    if (opcoes.nomesSoap) {
        TSecao& namespaces = Secao(secoes, std::string(kSecaoNamespaces));
        TSecao& acoes = Secao(secoes, std::string(kSecaoAcoes));
        for (const TDescricaoServico& d : kServicos) {
            namespaces.linhas.push_back(std::string(d.chaveTabela) + "=" + std::string(d.namespaceWsdl));
            // The action is the namespace, a slash and the first operation of the service; any
            // further operation is not written.
            acoes.linhas.push_back(std::string(d.chaveTabela) + "=" + std::string(d.namespaceWsdl) + "/" +
                                   std::string(d.operacoes[0]));
        }
    }

    std::string texto = "; Tabela de serviços apontada para a autoridade local de testes em " + origem + ".\n";
    for (const TSecao& secao : secoes) {
        if (!secao.nome.empty()) texto += "[" + secao.nome + "]\n";
        for (const std::string& linha : secao.linhas) texto += linha + "\n";
    }
    return texto;
}

}  // namespace zori::autoridade
