/*
 * Turns the program's arguments into a TOpcoes and refuses a bad command line before a socket is
 * opened or a key is read. LerOpcoes first collects the values in whatever order they come, then
 * checks them together, since some depend on others. Settings given as text go through
 * DefinirAjustes, which LerOpcoes runs on a throwaway configuration and the server later runs on
 * the real one. Errors leave as std::invalid_argument, which main answers with the usage text and
 * exit code 2.
 */
#include "tests/authority/server/programa/Opcoes.h"

#include "tests/authority/server/estado/Estados.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"

#include <functional>
#include <map>
#include <stdexcept>

namespace zori::autoridade {

// Printed on standard output for --ajuda and on standard error after a refused command line. The
// defaults quoted here are plain text: the values in force are the initialisers of TOpcoes, and
// the fault names are those of kNomesFalhas, so a change there has to be repeated here by hand.
const char* const kUso = R"(Uso: autoridade_local [opções]
Faz o papel da autoridade tributária nos testes e na demonstração: os serviços web da NF-e e
da NFC-e em SOAP 1.2 sobre HTTPS em 127.0.0.1, com certificado de cliente exigido, schemas e
assinaturas conferidos, estado guardado entre pedidos e falhas sob encomenda.

  --schemas PASTA          pasta dos schemas oficiais (obrigatória)
  --pki PASTA              pasta com ca.pem, servidor.pem e servidor-chave.pem
  --certificado ARQ        certificado PEM do servidor (em vez de --pki)
  --chave ARQ              chave PEM do servidor
  --ca ARQ                 autoridades (PEM) aceitas nos certificados de cliente e nas assinaturas
  --crl ARQ                listas de revogação (PEM) dessas autoridades: transmissor revogado
                           recusado com 284, assinante revogado com 294 (padrão: nenhuma)
  --porta N                porta HTTPS (0: uma livre; padrão 0)
  --porta-controle N       porta HTTP de controle (0: uma livre; padrão 0)
  --arquivo-portas ARQ     escreve "porta=N" e "controle=M" quando já estiver ouvindo
  --ambiente 1|2           1 produção, 2 homologação (padrão 2)
  --uf UF                  estado atendido quando o pedido não diz qual (padrão SP)
  --em-processamento N     consultas de recibo respondidas 105 antes do 104 (padrão 0)
  --tmed S                 tempo médio anunciado; o recibo responde 105 até S segundos passarem
                           no relógio da autoridade (padrão 1)
  --consumo-indevido S     consultas iguais a menos de S segundos respondem 656 (padrão 0: nunca)
  --csc ID:CODIGO          CSC da loja: o QR Code da NFC-e é conferido (464)
  --cadastro CNPJ[:IE],...
                           emitentes cadastrados: os demais são recusados (245); com a IE, outra
                           IE é recusada (230, ou 231 quando é de outro emitente)
  --contingencia-atrasada aceita|recusada
                           NFC-e em contingência recebida mais de 24 horas após a emissão:
                           autorizada fora de prazo (150) ou recusada (704) (padrão aceita)
  --regras-opcionais REGRA,...
                           liga regras desligadas por padrão, pelo identificador da regra no
                           manual (por exemplo H02-10, C02-20): as que o manual deixa a critério
                           da UF e as facultativas que a autoridade não aplicava; e as que não
                           puderam ser confirmadas: substituicao (o cancelamento por
                           substituição de um documento que não é NFC-e: 491),
                           inutilizacao900 (inutilização nas séries 900 a 999: 266) e
                           situacao155 (a consulta de um documento cancelado fora de prazo
                           responde 155, e não 151); a lista está no README da autoridade
  --tabela-base ARQ        tabela de serviços de origem (resources/ZORiNFeServicos.ini)
  --tabela-saida ARQ       escreve ali a tabela com os serviços apontados para esta autoridade
  --nomes-soap             a tabela escrita traz também o namespace e a ação SOAP de cada serviço
  --gerar-pki PASTA        gera ca.pem, servidor.pem, servidor-chave.pem, cliente.pfx,
                           cliente.pem e cliente-chave.pem numa autoridade nova, e sai
  --titular "NOME:CNPJ"    titular do certificado de cliente gerado
  --senha-pfx SENHA        senha do cliente.pfx gerado (padrão 1234)
  --ajuda                  este texto

A porta de controle aceita (por exemplo com curl):
  POST /falhas  "<serviço|*> <falha> [vezes=N] [apos=K] [cstat=C] [ms=T] [xmotivo=texto]"
      serviços: status autorizacao retautorizacao consulta inutilizacao evento cadastro csc
                distribuicao
      falhas:   recusar mudo lento cortar fechar http503 http500 vazio sem-resultado xml-quebrado
                resultado-escapado resultado-escapado-proibido resultado-prefixado cstat cstat-item
                doczip-quebrado ocupado
  GET /falhas, DELETE /falhas, POST /zerar, POST /relogio ("avancar=S", "fixar=DATA-HORA",
  "zerar"), POST /ajustes ("emprocessamento=N", "tmed=S", "consumoindevido=S",
  "csc=ID:CODIGO", "cadastro=CNPJ[:IE],...", "contingenciaatrasada=aceita|recusada",
  "regrasopcionais=REGRA,..."), GET /estado, GET /instantes, GET /pedidos, GET /pedidos/N
  (POST /zerar devolve também os ajustes aos valores da linha de comando; o relógio vai dos
  anos de 1678 a 2261)
)";

namespace {

// Reads a whole number from zero up to the largest int. The option's name serves only the error
// message, so that the user sees which value was refused.
int Inteiro(const std::string& opcao, const std::string& valor) {
    std::size_t usados = 0;
    int n = 0;
    try {
        // stoi stops at the first character that is not a digit and reports how many it used:
        // "12x" gives 12 with 2 used out of 3, which the test below refuses.
        n = std::stoi(valor, &usados);
    } catch (const std::exception&) {
        // Text without a number and a number too large for an int both end here; zero characters
        // used cannot match the length of a non-empty value, so both get the same message as
        // "12x".
        usados = 0;
    }
    // The empty text needs its own test, because its length of 0 equals the count of 0 left by the
    // failed conversion and it would otherwise pass as the number 0.
    if (usados != valor.size() || valor.empty() || n < 0)
        throw std::invalid_argument("valor inválido para " + opcao + ": " + valor);
    return n;
}

}  // namespace

// The settings are applied one after the other, so when one throws, those before it are already in
// the configuration. A caller that must keep its configuration whole on failure should try the
// texts on another one first, as LerOpcoes does.
void DefinirAjustes(TConfiguracao& Configuracao, const TOpcoes& o) {
    DefinirCsc(Configuracao, o.csc);
    DefinirCadastro(Configuracao, o.cadastro);
    DefinirContingenciaAtrasada(Configuracao, o.contingenciaAtrasada);
    DefinirRegrasOpcionais(Configuracao, o.regrasOpcionais);
}

// Options start from the defaults of TOpcoes and each one given overwrites its field, so an option
// repeated keeps its last value. Which options are required depends on the mode, so nothing is
// required until the loop is over.
TOpcoes LerOpcoes(int argc, const char* const* argv) {
    TOpcoes o;
    using TLeitura = std::function<void(const std::string&)>;
    // One entry for each option that takes a value; a new one needs its line here, its field in
    // TOpcoes and its text in kUso. The lambdas write into the local o by reference, so the map
    // must not outlive this call. The numeric ones convert at once and may throw from inside the
    // loop.
    const std::map<std::string, TLeitura> comValor{
        {"--schemas", [&](const std::string& v) { o.schemas = v; }},
        {"--pki", [&](const std::string& v) { o.pki = v; }},
        {"--certificado", [&](const std::string& v) { o.certificado = v; }},
        {"--chave", [&](const std::string& v) { o.chave = v; }},
        {"--ca", [&](const std::string& v) { o.ca = v; }},
        {"--crl", [&](const std::string& v) { o.crl = v; }},
        {"--porta", [&](const std::string& v) { o.porta = Inteiro("--porta", v); }},
        {"--porta-controle", [&](const std::string& v) { o.portaControle = Inteiro("--porta-controle", v); }},
        {"--arquivo-portas", [&](const std::string& v) { o.arquivoPortas = v; }},
        {"--ambiente", [&](const std::string& v) { o.ambiente = Inteiro("--ambiente", v); }},
        {"--uf", [&](const std::string& v) { o.uf = v; }},
        {"--em-processamento", [&](const std::string& v) { o.emProcessamento = Inteiro("--em-processamento", v); }},
        {"--tmed", [&](const std::string& v) { o.tMed = Inteiro("--tmed", v); }},
        {"--consumo-indevido", [&](const std::string& v) { o.consumoIndevido = Inteiro("--consumo-indevido", v); }},
        {"--csc", [&](const std::string& v) { o.csc = v; }},
        {"--cadastro", [&](const std::string& v) { o.cadastro = v; }},
        {"--contingencia-atrasada", [&](const std::string& v) { o.contingenciaAtrasada = v; }},
        {"--regras-opcionais", [&](const std::string& v) { o.regrasOpcionais = v; }},
        {"--tabela-base", [&](const std::string& v) { o.tabelaBase = v; }},
        {"--tabela-saida", [&](const std::string& v) { o.tabelaSaida = v; }},
        {"--gerar-pki", [&](const std::string& v) { o.gerarPki = v; }},
        {"--titular", [&](const std::string& v) { o.titular = v; }},
        {"--senha-pfx", [&](const std::string& v) { o.senhaPfx = v; }},
    };
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        const std::string opcao = argv[i];
        if (opcao == "--ajuda" || opcao == "-h" || opcao == "--help") {
            // The loop goes on after a request for help, so an unknown option further along is
            // still an error.
            o.ajuda = true;
        } else if (opcao == "--nomes-soap") {
            o.nomesSoap = true;
        } else if (const auto it = comValor.find(opcao); it != comValor.end()) {
            // Tested before the index moves, so that an option at the very end never reads past
            // the arguments.
            if (i + 1 >= argc) throw std::invalid_argument("falta o valor de " + opcao);
            // The next argument is taken as the value whatever it looks like, and the increment
            // keeps the loop from reading it again as an option. "--porta --ajuda" is thus refused
            // as an invalid number and does not show the help.
            it->second(argv[++i]);
        } else {
            throw std::invalid_argument("opção desconhecida: " + opcao);
        }
    }
    // Help and the generation of certificates need neither schemas nor a server certificate, so
    // they leave before those are demanded. When both are asked for, main looks at the help first.
    if (o.ajuda || !o.gerarPki.empty()) return o;
    if (o.schemas.empty()) throw std::invalid_argument("falta --schemas");
    // Done after the loop, so --pki wins over --certificado, --chave and --ca wherever they stand
    // on the line. The revocation list is not part of the folder and still comes from --crl alone.
    if (!o.pki.empty()) {
        o.certificado = o.pki / "servidor.pem";
        o.chave = o.pki / "servidor-chave.pem";
        o.ca = o.pki / "ca.pem";
    }
    // Only the presence of the paths is checked. The files are read when the server starts, where
    // one that cannot be opened ends the program with code 1 and no usage text.
    if (o.certificado.empty() || o.chave.empty() || o.ca.empty())
        throw std::invalid_argument("falta --pki, ou --certificado, --chave e --ca");
    if (o.ambiente != 1 && o.ambiente != 2) throw std::invalid_argument("--ambiente deve ser 1 ou 2");
    // Servir dereferences the result of this same lookup without a test, so an unknown state has
    // to be stopped here.
    if (EstadoDaSigla(o.uf) == nullptr) throw std::invalid_argument("UF desconhecida: " + o.uf);
    // A rehearsal whose result is thrown away: a malformed CSC, registry or rule list is reported
    // now as a usage error, not after the start has begun, when it would end with code 1.
    TConfiguracao prova;
    DefinirAjustes(prova, o);
    // Both or neither: Servir looks only at the output path to decide whether to write the table,
    // and then reads the base without asking whether it was given.
    if (o.tabelaBase.empty() != o.tabelaSaida.empty())
        throw std::invalid_argument("--tabela-base e --tabela-saida andam juntas");
    return o;
}

}  // namespace zori::autoridade
