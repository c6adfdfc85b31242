/*
 * Carries one HTTP request through to its reply, in the authority's place. Atender holds one lock
 * while it finds the service from the path, draws the fault armed for it and hands over to Servir,
 * which checks content type, action and envelope. ResultadoDoServico then has Receber build the
 * message, and MensagemAtendida puts it through ordered rules before the service's Processar sees
 * it. The result text returns to Servir, which wraps it and, under a fault, spoils it or marks how
 * it is to be delivered. The setters and reports take the same lock, so they run between requests.
 */
#include "tests/authority/server/pedidos/Autoridade.h"

#include "tests/authority/server/estado/Codigos.h"
#include "tests/authority/server/pedidos/Soap.h"
#include "tests/authority/server/xml/Compactacao.h"
#include "tests/authority/server/xml/Xml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>

namespace zori::autoridade {
namespace {

constexpr std::string_view kTipoSoap = "application/soap+xml; charset=utf-8";
// The largest message the authority takes (500 KB).
constexpr std::size_t kTamanhoMaximo = 500 * 1024;
// How long a connection is held without an answer when the test names no time.
constexpr int kMudoPadraoMs = 10 * 60 * 1000;

using TCriador = std::unique_ptr<TServicoAutoridade> (*)(TRecursos&);

struct TCriacao {
    TServico servico;
    TCriador criar;
};

// A service left out of this table gets no entry in servicos_, and Atender then answers 404 for it
// even though ServicoDoCaminho may recognise its address.
constexpr TCriacao kCriacoes[] = {
    {TServico::Status, NovoServicoStatus},
    {TServico::Autorizacao, NovoServicoAutorizacao},
    {TServico::RetAutorizacao, NovoServicoRetAutorizacao},
    {TServico::Consulta, NovoServicoConsulta},
    {TServico::Inutilizacao, NovoServicoInutilizacao},
    {TServico::Evento, NovoServicoEvento},
    {TServico::Cadastro, NovoServicoCadastro},
    {TServico::Csc, NovoServicoCsc},
    {TServico::Distribuicao, NovoServicoDistribuicao},
};

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char may hold for the bytes of accented letters.
std::string Minusculas(std::string_view texto) {
    std::string s(texto);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

TRespostaHttp Resposta(int status, std::string_view tipo, std::string corpo) {
    TRespostaHttp r;
    r.status = status;
    r.contentType = tipo;
    r.corpo = std::move(corpo);
    return r;
}

// Sender and Receiver faults alike leave with HTTP status 500; only the code inside the envelope
// tells them apart.
TRespostaHttp RespostaFalhaSoap(const std::string& codigo, const std::string& motivo) {
    return Resposta(500, kTipoSoap, EnvelopeFalha({codigo, motivo}));
}

// An escaped result message whose xMotivo ends in a reference to a character XML forbids: the
// envelope is not well-formed XML, and the message, once unescaped, cannot be read.
std::string ComProibido(std::string escapado) {
    // The closing tag is searched for in its escaped form, so the text must have gone through
    // Escapar already. Inserting the reference before escaping would turn its ampersand into plain
    // text and spoil the effect.
    const std::string_view fim = "&lt;/xMotivo&gt;";
    const std::size_t p = escapado.find(fim);
    // Only the first xMotivo is touched; a message without one comes back unchanged.
    if (p != std::string::npos) escapado.insert(p, "&#6;");
    return escapado;
}

// The text opens with an XML declaration that names an encoding other than UTF-8.
bool DeclaraOutraCodificacao(std::string_view texto) {
    // Leading blanks and the bytes of a UTF-8 byte order mark are skipped. Text that is empty
    // after that, or has no declaration, counts as UTF-8, the XML default.
    const std::size_t inicio = texto.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (inicio == std::string_view::npos || texto.substr(inicio, 5) != "<?xml") return false;
    const std::string_view declaracao = texto.substr(inicio, texto.find("?>", inicio) - inicio);
    const std::size_t encoding = declaracao.find("encoding");
    if (encoding == std::string_view::npos) return false;
    const std::size_t aspas = declaracao.find_first_of("\"'", encoding);
    // An encoding with no quoted value cannot be shown to be UTF-8, so it counts as another one.
    if (aspas == std::string_view::npos) return true;
    const std::size_t fim = declaracao.find(declaracao[aspas], aspas + 1);
    // Letter case is ignored: both "UTF-8" and "utf-8" pass, while "ISO-8859-1" makes the function
    // return true.
    return Minusculas(declaracao.substr(aspas + 1, fim - aspas - 1)) != "utf-8";
}

// Some element of the message is written with a namespace prefix.
bool UsaPrefixo(const xmlNode* no) {
    // Looks at the namespace the element itself uses. A prefix that is declared but used by no
    // element is not found here; UsaOutroNamespace looks at declarations, though by their address
    // and not their prefix.
    if (no->ns != nullptr && no->ns->prefix != nullptr) return true;
    for (const xmlNode* filho : Filhos(no))
        if (UsaPrefixo(filho)) return true;
    return false;
}

// An element, or a declaration, of a namespace other than the NF-e's; the signature's own
// namespace is the signature's to use.
bool UsaOutroNamespace(const xmlNode* no) {
    const bool assinatura = EhElemento(no, "Signature", kNamespaceXmlDSig);
    const auto permitido = [&](const xmlNs* ns) {
        // An element in no namespace yields an empty address, which is not the NF-e's, so it is
        // reported as foreign too.
        const std::string_view href = ns == nullptr ? "" : reinterpret_cast<const char*>(ns->href);
        return href == kNamespaceNFe || (assinatura && href == kNamespaceXmlDSig);
    };
    if (!permitido(no->ns)) return true;
    // Declarations are checked apart from the element's own namespace, because one can be declared
    // here and used by nothing.
    for (const xmlNs* ns = no->nsDef; ns != nullptr; ns = ns->next)
        if (!permitido(ns)) return true;
    // The search stops at the signature: its own element and declarations have been checked above,
    // but its descendants are not visited.
    if (assinatura) return false;
    for (const xmlNode* filho : Filhos(no))
        if (UsaOutroNamespace(filho)) return true;
    return false;
}

// A node with null or empty content counts as blank as well.
bool SoEspacos(const xmlNode* texto) {
    const std::string_view conteudo = texto->content == nullptr ? "" : reinterpret_cast<const char*>(texto->content);
    return conteudo.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Spaces, tabs or line breaks between the tags of the element or around it in its parent.
bool TemCaracteresDeEdicao(const xmlNode* no, bool comVizinhos) {
    // Blank text counts only when the parent also has children from Filhos, so a field whose whole
    // value is a space is content and not editing.
    const auto entreTags = [](const xmlNode* pai) {
        for (const xmlNode* filho = pai->children; filho != nullptr; filho = filho->next)
            if (filho->type == XML_TEXT_NODE && SoEspacos(filho) && !Filhos(pai).empty()) return true;
        return false;
    };
    // The parent must be an element: the root of a standalone document has the document node as
    // its parent, and there is no surrounding tag to look between.
    if (comVizinhos && no->parent != nullptr && no->parent->type == XML_ELEMENT_NODE && entreTags(no->parent))
        return true;
    if (entreTags(no)) return true;
    // The recursion passes false because entreTags(no) has just covered the space around these
    // children.
    for (const xmlNode* filho : Filhos(no))
        if (TemCaracteresDeEdicao(filho, false)) return true;
    return false;
}

// The message's root is the element the service's schema opens with (consCad's in any case
// of its first letter); a service without a published schema checks its message itself.
bool RaizEsperada(const xmlNode* raiz, const TDescricaoServico& servico) {
    if (servico.schema.empty()) return true;
    // Takes the part of the schema name before "_v": a name such as "abc_v1.00.xsd" gives "abc".
    // Without "_v" the find returns npos and the whole name is used. Both sides are lowercased
    // entirely before they are compared.
    const std::string_view esperada = servico.schema.substr(0, servico.schema.find("_v"));
    return Minusculas(reinterpret_cast<const char*>(raiz->name)) == Minusculas(esperada);
}

bool TemAtributo(const xmlNode* no, const char* nome) {
    return xmlHasProp(no, reinterpret_cast<const xmlChar*>(nome)) != nullptr;
}

// A version above the service's: a layout the authority has not put in force.
bool VersaoSuperior(const std::string& versao, const TDescricaoServico& servico) {
    // The versions are compared as numbers, so "10.00" is above "4.00", which a text comparison
    // would get wrong. Text that is not a number reads as 0 and is therefore not above.
    return std::strtod(versao.c_str(), nullptr) > std::strtod(std::string(VersaoDoServico(servico)).c_str(), nullptr);
}

}  // namespace

// Compares with the directory of the national event address, up to and including its last slash,
// so other services under that directory match too. Letter case is ignored on both sides.
bool CaminhoNacional(std::string_view caminho) {
    return Minusculas(caminho).starts_with(
        Minusculas(kCaminhoEventoNacional.substr(0, kCaminhoEventoNacional.rfind('/') + 1)));
}

std::optional<TServico> ServicoDoCaminho(std::string_view caminho) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is taken as the
    // segment.
    std::string trecho = Minusculas(caminho.substr(caminho.rfind('/') + 1));
    if (trecho.ends_with(".asmx")) trecho.resize(trecho.size() - 5);
    for (const auto& d : kServicos)
        for (const std::string_view t : d.trechos)
            if (!t.empty() && t == trecho) return d.servico;
    return std::nullopt;
}

// The argument is moved into configuracaoInicial_, so every later member reads from the copies and
// not from the parameter. Members are built in the order the class declares them, which puts the
// settings first and recursos_ after all that it is given. The two revocation users take the same
// PEM texts in opposite order.
TAutoridade::TAutoridade(TConfiguracao configuracao)
    : configuracaoInicial_(std::move(configuracao)),
      configuracao_(configuracaoInicial_),
      schemas_(configuracao_.pastaSchemas),
      assinaturas_(configuracao_.casPem, configuracao_.crlsPem),
      revogacoes_(configuracao_.crlsPem, configuracao_.casPem),
      recursos_{configuracao_, estado_, relogio_, schemas_, assinaturas_} {
    IniciarBibliotecasXml();
    for (const TCriacao& c : kCriacoes) servicos_[c.servico] = c.criar(recursos_);
}

// Members are destroyed in reverse order of declaration, so the services go before recursos_ and
// the state they were created with.
TAutoridade::~TAutoridade() = default;

TRespostaHttp TAutoridade::Atender(const TPedidoHttp& pedido) {
    // The mutex is not recursive: nothing called from here may call back a public method that
    // locks it, or the request would deadlock.
    std::lock_guard guarda(lock_);
    // Taken after the lock, so the journal's time leaves out the wait for earlier requests.
    const auto inicio = std::chrono::steady_clock::now();
    TRegistro registro;
    registro.conexao = pedido.conexao;
    registro.sessaoRetomada = pedido.sessaoRetomada;
    registro.soapAction = AcaoDoPedido(pedido.soapAction, pedido.contentType);
    registro.contentType = pedido.contentType;
    registro.corpo = pedido.corpo;
    TRespostaHttp resposta;
    const std::optional<TServico> servico = ServicoDoCaminho(pedido.caminho);
    if (!servico || servicos_.count(*servico) == 0) {
        registro.servico = "?";
        resposta = Resposta(404, "text/plain; charset=utf-8", "Nenhum serviço neste endereço: " + pedido.caminho);
    } else if (pedido.metodo != "POST") {
        registro.servico = Descricao(*servico).nome;
        resposta = Resposta(405, "text/plain; charset=utf-8", "O serviço atende somente POST");
    } else {
        registro.servico = Descricao(*servico).nome;
        // Faults are drawn only for a POST to a known service; a 404 or 405 leaves those armed
        // untouched.
        const TFalhasDoPedido falhas = falhas_.Proximas(*servico);
        if (falhas.falha) registro.falha = TextoDaFalha(*falhas.falha);
        // An exception from a service becomes a SOAP fault for this request alone, and the request
        // is still journalled.
        try {
            resposta = Servir(pedido, *servico, falhas.falha);
        } catch (const std::exception& e) {
            std::cerr << "autoridade local: erro ao atender " << registro.servico << ": " << e.what() << std::endl;
            resposta = RespostaFalhaSoap("soap:Receiver", std::string("Erro interno: ") + e.what());
        }
        // Set after the try block because both paths in it assign the whole reply and would erase
        // the field.
        resposta.recusarDepois = falhas.recusarDepois;
    }
    registro.status = resposta.status;
    registro.microssegundos =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - inicio).count();
    diario_.push_back(std::move(registro));
    return resposta;
}

TRespostaHttp TAutoridade::Servir(const TPedidoHttp& pedido, TServico servico, const std::optional<TFalha>& falha) {
    const TDescricaoServico& descricao = Descricao(servico);
    // CStat is only a filler when there is no fault, which is why the tests further down check
    // falha before they compare tipo.
    const TTipoFalha tipo = falha ? falha->tipo : TTipoFalha::CStat;
    // These three replies go out before the request is examined, so they come even for a malformed
    // one, and the service does no work.
    if (falha) {
        if (tipo == TTipoFalha::Http503)
            return Resposta(503, "text/html; charset=utf-8",
                            "<html><body><h1>503 Service Unavailable</h1><p>Serviço indisponível</p></body></html>");
        if (tipo == TTipoFalha::Http500) return RespostaFalhaSoap("soap:Receiver", "Erro interno do servidor");
        if (tipo == TTipoFalha::Vazio) return Resposta(200, kTipoSoap, {});
    }
    if (!Minusculas(pedido.contentType).starts_with("application/soap+xml"))
        return Resposta(415, "text/plain; charset=utf-8", "O serviço espera application/soap+xml (SOAP 1.2)");
    const std::string acao = AcaoDoPedido(pedido.soapAction, pedido.contentType);
    if (!AcaoDoServico(acao, descricao)) return RespostaFalhaSoap("soap:Sender", "Ação SOAP não reconhecida: " + acao);
    TPedidoSoap soap;
    try {
        // The envelope object must outlive the call to ResultadoDoServico, since the message keeps
        // a pointer to it.
        soap = LerPedidoSoap(pedido.corpo, descricao);
    } catch (const TFalhaSoap& f) {
        return RespostaFalhaSoap(f.codigo, f.motivo);
    }

    // The service does its work before the reply is spoiled. Under a broken, silent or dropped
    // reply the state may already hold the document, as when a client loses the answer to a
    // request that succeeded.
    const std::string mensagem = ResultadoDoServico(pedido, servico, soap, falha);
    const std::string_view resultado =
        soap.cadastroMT ? std::string_view("consultaCadastroResult") : descricao.resultado;
    TRespostaHttp r = Resposta(200, kTipoSoap, {});
    if (falha && tipo == TTipoFalha::SemResultado)
        r.corpo = EnvelopeResposta("<respostaIndisponivel xmlns=\"" + std::string(descricao.namespaceWsdl) + "\">" +
                                   Escapar(Motivo(999)) + "</respostaIndisponivel>");
    else if (falha && tipo == TTipoFalha::XmlQuebrado)
        r.corpo = EnvelopeResposta(CorpoResultado(descricao, resultado, mensagem.substr(0, mensagem.size() / 2)));
    else if (falha && tipo == TTipoFalha::ResultadoEscapado)
        r.corpo = EnvelopeResposta(CorpoResultado(descricao, resultado, Escapar(mensagem)));
    else if (falha && tipo == TTipoFalha::ResultadoEscapadoProibido)
        r.corpo = EnvelopeResposta(CorpoResultado(descricao, resultado, ComProibido(Escapar(mensagem))));
    else
        r.corpo = EnvelopeResposta(
            CorpoResultado(descricao, resultado, mensagem, falha && tipo == TTipoFalha::ResultadoPrefixado));
    // For these faults the reply is complete and has status 200; only entrega and ms tell the
    // front to hold, delay, cut or drop it.
    static constexpr std::array<std::pair<TTipoFalha, TEntrega>, 4> kEntregas{{
        {TTipoFalha::Mudo, TEntrega::Mudo},
        {TTipoFalha::Lento, TEntrega::Lento},
        {TTipoFalha::Cortar, TEntrega::Cortar},
        {TTipoFalha::Fechar, TEntrega::Fechar},
    }};
    for (const auto& [tipoDaFalha, entrega] : kEntregas)
        if (falha && tipo == tipoDaFalha) {
            r.entrega = entrega;
            // A silent fault without a time gets 10 * 60 * 1000 = 600000 ms; the other kinds keep
            // their ms as given, 0 included.
            r.ms = tipo == TTipoFalha::Mudo && falha->ms == 0 ? kMudoPadraoMs : falha->ms;
        }
    return r;
}

// The message a request carries, out of its envelope (unzipped when it came zipped), with
// what the message's own rules read of how it came.
struct TAutoridade::TMensagemRecebida {
    TMensagem mensagem;
    // The message's size (the zipped message's text, when zipped).
    std::size_t tamanho = 0;
    // The request or the message declares an encoding other than UTF-8.
    bool outraCodificacao = false;
};

TAutoridade::TMensagemRecebida TAutoridade::Receber(const TPedidoHttp& pedido, const TPedidoSoap& soap) {
    TMensagemRecebida recebida;
    TMensagem& m = recebida.mensagem;
    m.soap = &soap;
    m.cnpjTransmissor = pedido.cnpjTransmissor;
    m.nacional = CaminhoNacional(pedido.caminho);
    // The clock is read once, so the rules that use m.agora judge the message at a single instant.
    m.agora = relogio_.Agora();
    recebida.outraCodificacao = DeclaraOutraCodificacao(pedido.corpo);
    if (soap.zipada) {
        // A failure in base64, gzip or XML leaves documento null and raises nothing;
        // MensagemAtendida turns that into 243.
        const std::optional<std::string> bytes = DeBase64(soap.mensagemZip);
        const std::optional<std::string> xml = bytes ? DeGzip(*bytes) : std::nullopt;
        if (xml) m.documento = LerXml(*xml);
        recebida.outraCodificacao = recebida.outraCodificacao || (xml && DeclaraOutraCodificacao(*xml));
        // The size is that of the base64 text as sent, not of the unpacked XML.
        recebida.tamanho = soap.mensagemZip.size();
    } else {
        // The copy stands alone, apart from the envelope, as the signature check requires of its
        // document.
        m.documento = CopiarParaDocumento(soap.mensagem);
        recebida.tamanho = XmlExterno(soap.mensagem).size();
    }
    if (m.documento) m.raiz = xmlDocGetRootElement(m.documento.get());
    return recebida;
}

std::string TAutoridade::ResultadoDoServico(const TPedidoHttp& pedido, TServico servico, const TPedidoSoap& soap,
                                            const std::optional<TFalha>& falha) {
    TServicoAutoridade& atendente = *servicos_.at(servico);
    TMensagemRecebida recebida = Receber(pedido, soap);
    TMensagem& m = recebida.mensagem;
    // A CStat fault skips the message's rules, so Recusar may get a message whose document could
    // not be read.
    if (falha && falha->tipo == TTipoFalha::CStat) {
        // A denial answered to an authorisation is the documents' fate: each one the double
        // would authorise is registered denied, as the cstat-item fault registers it, so that
        // sent again it is refused 205 (2B08-40). The reply is still the fault's.
        if (servico == TServico::Autorizacao && Denegacao(falha->cStat)) {
            m.falha = TFalha{.tipo = TTipoFalha::CStatItem, .cStat = falha->cStat, .xMotivo = falha->xMotivo};
            MensagemAtendida(atendente, pedido, servico, recebida);
        }
        return atendente.Recusar(m, falha->cStat, falha->xMotivo);
    }
    // Only these faults are the service's to act out. The rest shape the envelope or the delivery
    // in Servir, so the service is not told of them.
    if (falha && (falha->tipo == TTipoFalha::CStatItem || falha->tipo == TTipoFalha::DocZipQuebrado ||
                  falha->tipo == TTipoFalha::Ocupado))
        m.falha = falha;
    return MensagemAtendida(atendente, pedido, servico, recebida);
}

std::string TAutoridade::MensagemAtendida(TServicoAutoridade& atendente, const TPedidoHttp& pedido, TServico servico,
                                          TMensagemRecebida& recebida) {
    TMensagem& m = recebida.mensagem;
    const TPedidoSoap& soap = *m.soap;
    // The message's own rules, in the double's order: its transmitter (MSG-282, MSG-284), its
    // size (MSG-214), encoding (MSG-402) and form (MSG-243), its namespaces (MSG-404, MSG-587)
    // and editing characters (MSG-588), its root and version (MSG-516, MSG-517, MSG-238,
    // MSG-239), then the schema (MSG-225 for a batch, MSG-215 for the others), whose patterns
    // also hold an NFC-e's QR code to its fields, each present and of its form: those of
    // version 2 (ZX02-224, ZX02-232, ZX02-240, ZX02-260, ZX02-272, ZX02-288, ZX02-292,
    // ZX02-300, ZX02-312, ZX02-316) and those of version 100 (ZX02-24, ZX02-32, ZX02-40,
    // ZX02-60, ZX02-64, ZX02-72, ZX02-80, ZX02-88, ZX02-92, ZX02-100, ZX02-112, ZX02-116): the
    // authority refuses such a code for its schema too.
    if (pedido.cnpjTransmissor.empty()) return atendente.Recusar(m, 282, {});
    if (revogacoes_.RevogadoDer(pedido.certificadoTransmissor)) return atendente.Recusar(m, 284, {});
    // The limit is 500 * 1024 = 512000 bytes, and a message of exactly that size passes.
    if (recebida.tamanho > kTamanhoMaximo) return atendente.Recusar(m, 214, {});
    if (recebida.outraCodificacao) return atendente.Recusar(m, 402, {});
    // Must come before the rules below, which all read the root element.
    if (!m.documento) return atendente.Recusar(m, 243, {});
    if (UsaPrefixo(m.raiz)) return atendente.Recusar(m, 404, {});
    if (UsaOutroNamespace(m.raiz)) return atendente.Recusar(m, 587, {});
    // An unzipped message is also checked in place, because the copy has lost the blanks that
    // stood around it in its parent.
    if (TemCaracteresDeEdicao(m.raiz, false) || (!soap.zipada && TemCaracteresDeEdicao(soap.mensagem, true)))
        return atendente.Recusar(m, 588, {});
    if (!RaizEsperada(m.raiz, Descricao(servico))) return atendente.Recusar(m, 516, {});
    if (!TemAtributo(m.raiz, "versao")) return atendente.Recusar(m, 517, {});
    // With a service at 4.00, "5.00" gives 238 and "3.10" gives 239. The equality is textual, so
    // "4.0" is refused with 239 as well.
    if (const std::string versao = Atributo(m.raiz, "versao"); versao != VersaoDoServico(Descricao(servico)))
        return atendente.Recusar(m, VersaoSuperior(versao, Descricao(servico)) ? 238 : 239, {});
    // The service may choose a schema by the message's content; otherwise the one in its
    // description applies. An empty name skips validation.
    const std::string_view schema = atendente.SchemaDaMensagem(m).value_or(Descricao(servico).schema);
    if (!schema.empty()) {
        const std::string erro = schemas_.Validar(m.documento.get(), schema);
        if (!erro.empty()) {
            const int codigo = atendente.CodigoFalhaSchema();
            return atendente.Recusar(m, codigo, Motivo(codigo) + " [" + erro + "]");
        }
    }
    return atendente.Processar(m);
}

// The armed faults and the clock stay as they are. State and settings are assigned in place, so a
// reference to either stays valid.
void TAutoridade::Zerar() {
    std::lock_guard guarda(lock_);
    estado_ = TEstado();
    diario_.clear();
    configuracao_ = configuracaoInicial_;
}

void TAutoridade::DefinirEmProcessamento(int vezes) {
    std::lock_guard guarda(lock_);
    configuracao_.emProcessamento = vezes;
}

void TAutoridade::DefinirTMed(int segundos) {
    std::lock_guard guarda(lock_);
    configuracao_.tMed = segundos;
}

void TAutoridade::DefinirConsumoIndevido(int segundos) {
    std::lock_guard guarda(lock_);
    configuracao_.consumoIndevido = segundos;
}

void TAutoridade::DefinirCsc(const std::string& idECodigo) {
    std::lock_guard guarda(lock_);
    // The namespace must be written out: inside the class the bare name finds this method and
    // hides the free function. The same holds for the three setters below.
    autoridade::DefinirCsc(configuracao_, idECodigo);
}

void TAutoridade::DefinirCadastro(const std::string& lista) {
    std::lock_guard guarda(lock_);
    autoridade::DefinirCadastro(configuracao_, lista);
}

void TAutoridade::DefinirContingenciaAtrasada(const std::string& escolha) {
    std::lock_guard guarda(lock_);
    autoridade::DefinirContingenciaAtrasada(configuracao_, escolha);
}

void TAutoridade::DefinirRegrasOpcionais(const std::string& lista) {
    std::lock_guard guarda(lock_);
    autoridade::DefinirRegrasOpcionais(configuracao_, lista);
}

std::string TAutoridade::Situacao() {
    std::lock_guard guarda(lock_);
    std::string texto;
    // Cancellation is tested first, so a cancelled document shows as such whatever else holds for
    // it.
    for (const auto& [chave, nota] : estado_.notas)
        texto += "nfe " + chave + " " + nota.nProt + " " + std::to_string(nota.cStat) + " " +
                 (nota.cancelada    ? "cancelada"
                  : nota.Denegada() ? "denegada"
                                    : "autorizada") +
                 "\n";
    for (const TEventoRegistrado& e : estado_.eventos)
        texto += "evento " + e.chave + " " + std::to_string(e.tpEvento) + " " + std::to_string(e.nSeqEvento) + " " +
                 e.nProt + " " + std::to_string(e.cStat) + "\n";
    for (const TInutilizacao& i : estado_.inutilizacoes)
        texto += "inutilizacao " + i.cnpj + " " + std::to_string(i.modelo) + " " + std::to_string(i.serie) + " " +
                 std::to_string(i.inicio) + " " + std::to_string(i.fim) + " " + i.nProt + "\n";
    return texto;
}

std::string TAutoridade::Instantes() {
    std::lock_guard guarda(lock_);
    const auto segundos = [](TInstante instante) {
        // Fractions of a second are dropped, not rounded.
        return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(instante.time_since_epoch()).count());
    };
    std::string texto = "agora " + segundos(relogio_.Agora()) + "\n";
    for (const auto& [chave, nota] : estado_.notas) texto += "nfe " + chave + " " + segundos(nota.recebimento) + "\n";
    return texto;
}

std::string TAutoridade::Diario() {
    std::lock_guard guarda(lock_);
    std::string texto;
    for (std::size_t i = 0; i < diario_.size(); ++i) {
        const TRegistro& r = diario_[i];
        // The number printed is the one CorpoDoPedido takes. An empty fault or action is written
        // as "-" so that its column is not blank.
        texto += std::to_string(i + 1) + "\t" + r.servico + "\t" + std::to_string(r.status) + "\t" +
                 (r.falha.empty() ? "-" : r.falha) + "\t" + (r.soapAction.empty() ? "-" : r.soapAction) + "\t" +
                 r.contentType + "\t" + std::to_string(r.conexao) + "\t" + std::to_string(r.microssegundos) + "\t" +
                 (r.sessaoRetomada ? "1" : "0") + "\n";
    }
    return texto;
}

std::optional<std::string> TAutoridade::CorpoDoPedido(std::size_t n) {
    std::lock_guard guarda(lock_);
    // Zero is rejected first, as n - 1 would wrap around.
    if (n == 0 || n > diario_.size()) return std::nullopt;
    return diario_[n - 1].corpo;
}

}  // namespace zori::autoridade
