/*
 * Turns the text of a SOAP 1.2 request into the one message it carries, and builds the text of the
 * replies. The reading walks from the Envelope through the Body and the service's element to the
 * message, and the first thing out of place throws TFalhaSoap, which EnvelopeFalha can turn into
 * the Fault to send. The nodes handed out belong to the parsed document held in the same
 * TPedidoSoap, so they are good only while it lives. Replies are plain strings: CorpoResultado
 * makes the body and EnvelopeResposta wraps it, neither escaping the text it is given.
 */
#include "tests/authority/server/pedidos/Soap.h"

#include "tests/authority/server/xml/Xml.h"

#include <algorithm>
#include <cctype>

namespace zori::autoridade {
namespace {

constexpr std::string_view kNamespaceSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// As it never returns, the code after a refusal can use the pointers and indexes just checked
// without a branch of its own.
[[noreturn]] void Recusar(std::string codigo, std::string motivo) {
    throw TFalhaSoap{std::move(codigo), std::move(motivo)};
}

// Only blanks and comments besides the element children.
bool SoElementos(const xmlNode* pai) {
    // CDATA sections, entity references and processing instructions have other node types in
    // libxml2, so they are refused even when blank. Text passes only as spaces, tabs and line
    // ends, which is what indentation leaves between elements.
    for (const xmlNode* no = pai->children; no != nullptr; no = no->next) {
        if (no->type == XML_ELEMENT_NODE || no->type == XML_COMMENT_NODE) continue;
        if (no->type != XML_TEXT_NODE) return false;
        const std::string texto = Texto(no);
        if (texto.find_first_not_of(" \t\r\n") != std::string::npos) return false;
    }
    return true;
}

std::string Minusculas(std::string_view texto) {
    std::string s(texto);
    // The unsigned char matters: tolower is undefined for the negative values a plain char may
    // give for accented bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string_view Aparado(std::string_view texto) {
    const std::size_t inicio = texto.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) return {};
    const std::size_t fim = texto.find_last_not_of(" \t");
    return texto.substr(inicio, fim - inicio + 1);
}

std::string_view SemAspas(std::string_view texto) {
    texto = Aparado(texto);
    // The size check keeps a lone quote, which is both front and back, from being taken for a
    // pair. Blanks inside the quotes stay.
    if (texto.size() >= 2 && texto.front() == '"' && texto.back() == '"') texto = texto.substr(1, texto.size() - 2);
    return texto;
}

// The element of nfeDadosMsg that the body element wraps, for the services that wrap it.
xmlNode* DadosDoInvolucro(const xmlNode* elemento, const TDescricaoServico& servico) {
    // The wrapper must hold nfeDadosMsg in the service's namespace and no other element beside it;
    // the caller then checks what is inside.
    xmlNode* dados = Filho(elemento, "nfeDadosMsg", servico.namespaceWsdl);
    if (dados == nullptr || Filhos(elemento).size() != 1)
        Recusar("soap:Sender", "o elemento " + std::string(reinterpret_cast<const char*>(elemento->name)) +
                                   " deve conter um só nfeDadosMsg");
    return dados;
}

}  // namespace

TPedidoSoap LerPedidoSoap(std::string_view corpo, const TDescricaoServico& servico) {
    TPedidoSoap pedido;
    std::string erro;
    pedido.envelope = LerXml(corpo, &erro);
    if (!pedido.envelope) Recusar("soap:Sender", "XML mal formado: " + erro);
    const xmlNode* raiz = xmlDocGetRootElement(pedido.envelope.get());
    // The name is checked apart from the namespace so that an Envelope of SOAP 1.1 is answered
    // with VersionMismatch, while any other root element is a Sender fault.
    if (!EhElemento(raiz, "Envelope", {})) Recusar("soap:Sender", "o elemento raiz não é um Envelope SOAP");
    if (NamespaceDe(raiz) == kNamespaceSoap11) Recusar("soap:VersionMismatch", "o serviço fala SOAP 1.2");
    if (NamespaceDe(raiz) != kNamespaceSoap12) Recusar("soap:VersionMismatch", "Envelope fora do namespace SOAP 1.2");
    if (!SoElementos(raiz)) Recusar("soap:Sender", "texto solto no Envelope");

    std::vector<xmlNode*> partes = Filhos(raiz);
    std::size_t i = 0;
    // i becomes the place of the Body: 1 after a Header, 0 without one. The size test below comes
    // before partes[i] is read, so an empty Envelope (0 parts, 1 expected) is refused without
    // indexing past the end.
    if (!partes.empty() && EhElemento(partes[0], "Header", kNamespaceSoap12)) {
        pedido.cabecalho = Filho(partes[0], "nfeCabecMsg", servico.namespaceWsdl);
        ++i;
    }
    if (partes.size() != i + 1 || !EhElemento(partes[i], "Body", kNamespaceSoap12))
        Recusar("soap:Sender", "o Envelope deve ter um Header opcional e um Body");
    const xmlNode* body = partes[i];
    const std::vector<xmlNode*> elementos = Filhos(body);
    if (elementos.size() != 1 || !SoElementos(body)) Recusar("soap:Sender", "o Body deve conter um só elemento");

    xmlNode* elemento = elementos[0];
    const std::string nome = reinterpret_cast<const char*>(elemento->name);
    if (NamespaceDe(elemento) != servico.namespaceWsdl)
        Recusar("soap:Sender", "o elemento {" + NamespaceDe(elemento) + "}" + nome + " não pertence ao serviço " +
                                   std::string(servico.namespaceWsdl));
    xmlNode* dados = nullptr;
    // Distribution takes the message only inside its operation's element. The other services take
    // nfeDadosMsg directly in the Body, and the registry also accepts the wrapped form.
    if (servico.servico == TServico::Distribuicao) {
        if (nome != "nfeDistDFeInteresse") Recusar("soap:Sender", "o serviço espera nfeDistDFeInteresse, veio " + nome);
        dados = DadosDoInvolucro(elemento, servico);
    } else if (nome == "nfeDadosMsg") {
        dados = elemento;
    } else if (nome == "nfeDadosMsgZip" && servico.servico == TServico::Autorizacao) {
        // The zipped batch leaves here as the element's text, still undecoded. mensagem stays
        // null, so callers must look at zipada before using it.
        pedido.zipada = true;
        pedido.mensagemZip = Texto(elemento);
        return pedido;
    } else if (nome == "consultaCadastro" && servico.servico == TServico::Cadastro) {
        pedido.cadastroMT = true;
        dados = DadosDoInvolucro(elemento, servico);
    } else {
        Recusar("soap:Sender", "o elemento " + nome + " não é reconhecido pelo serviço");
    }
    const std::vector<xmlNode*> mensagens = Filhos(dados);
    if (mensagens.size() != 1 || !SoElementos(dados))
        Recusar("soap:Sender", "nfeDadosMsg deve conter uma só mensagem XML");
    pedido.mensagem = mensagens[0];
    return pedido;
}

bool AcaoDoServico(std::string_view acao, const TDescricaoServico& servico) {
    if (acao.empty()) return true;
    const std::string procurada = Minusculas(acao);
    // Rows with a single operation fill the second place with an empty name. Without skipping it,
    // the namespace followed by a bare "/" would pass as an action.
    for (const std::string_view operacao : servico.operacoes)
        if (!operacao.empty() &&
            procurada == Minusculas(std::string(servico.namespaceWsdl) + "/" + std::string(operacao)))
            return true;
    return false;
}

std::string AcaoDoPedido(std::string_view cabecalhoSoapAction, std::string_view contentType) {
    const std::string_view cabecalho = SemAspas(cabecalhoSoapAction);
    // A header of just two quotes counts as empty, so the Content-Type is still searched.
    if (!cabecalho.empty()) return std::string(cabecalho);
    std::size_t inicio = 0;
    while (inicio <= contentType.size()) {
        // With no further ";" the end is the text's size, and inicio then becomes size + 1, which
        // ends the loop. For "text/xml; action=abc" the pieces are "text/xml" and "action=abc",
        // and the second yields "abc".
        const std::size_t fim = std::min(contentType.find(';', inicio), contentType.size());
        const std::string_view parametro = Aparado(contentType.substr(inicio, fim - inicio));
        if (Minusculas(parametro.substr(0, 7)) == "action=") return std::string(SemAspas(parametro.substr(7)));
        inicio = fim + 1;
    }
    return {};
}

std::string EnvelopeResposta(std::string_view corpo) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + std::string(kNamespaceSoap12) +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body>" +
           std::string(corpo) + "</soap:Body></soap:Envelope>";
}

std::string CorpoResultado(const TDescricaoServico& servico, std::string_view resultado, std::string_view mensagem,
                           bool prefixado) {
    // Without the prefix the service's namespace becomes the default one, so a message that
    // declares no namespace of its own falls into it. With ns2 the message is left outside.
    const std::string ns(servico.namespaceWsdl);
    const std::string prefixo = prefixado ? "ns2:" : "";
    const std::string declaracao = prefixado ? " xmlns:ns2=\"" + ns + "\"" : " xmlns=\"" + ns + "\"";
    const std::string nome(resultado);
    // Distribution has one more level: the Response element carries the namespace declaration and
    // the result element inside inherits it.
    if (servico.servico == TServico::Distribuicao)
        return "<" + prefixo + "nfeDistDFeInteresseResponse" + declaracao + "><" + prefixo + nome + ">" +
               std::string(mensagem) + "</" + prefixo + nome + "></" + prefixo + "nfeDistDFeInteresseResponse>";
    return "<" + prefixo + nome + declaracao + ">" + std::string(mensagem) + "</" + prefixo + nome + ">";
}

// The reason can quote names taken from the request, hence the escaping. The code is written as it
// is, and its "soap:" prefix resolves through the declaration EnvelopeResposta makes.
std::string EnvelopeFalha(const TFalhaSoap& falha) {
    return EnvelopeResposta("<soap:Fault><soap:Code><soap:Value>" + falha.codigo +
                            "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" +
                            Escapar(TextoXmlValido(falha.motivo)) + "</soap:Text></soap:Reason></soap:Fault>");
}

}  // namespace zori::autoridade
