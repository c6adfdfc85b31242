#pragma once
// SOAP 1.2 as the authority's services speak it: a strict reading of the request envelope
// down to the message it carries, and the reply envelopes.
#include "tests/authority/server/pedidos/Servicos.h"
#include "tests/authority/server/xml/Donos.h"

#include <string>
#include <string_view>

namespace zori::autoridade {

// Why a request is not a SOAP request the service takes; answered with a SOAP Fault.
struct TFalhaSoap {
    // "soap:VersionMismatch", "soap:Sender" or "soap:Receiver".
    std::string codigo;
    std::string motivo;
};

struct TPedidoSoap {
    TDocumento envelope;
    // The header's nfeCabecMsg element, when the request carries one.
    xmlNode* cabecalho = nullptr;
    // The message: the element inside nfeDadosMsg, or the text of nfeDadosMsgZip.
    xmlNode* mensagem = nullptr;
    std::string mensagemZip;
    bool zipada = false;
    // The body element was consultaCadastro (the registry as one state publishes it).
    bool cadastroMT = false;
    // Characters of the message as it stood in the body.
    std::size_t tamanhoMensagem = 0;
};

// Reads the envelope strictly: well-formed XML without a document type, the SOAP 1.2
// namespace, an optional Header and one Body holding one element of the service's namespace
// that the service takes. Throws TFalhaSoap otherwise.
TPedidoSoap LerPedidoSoap(std::string_view corpo, const TDescricaoServico& servico);

// A SOAP action names the service when it is the service's namespace, "/" and one of its
// operations (letter case aside); an empty action is accepted.
bool AcaoDoServico(std::string_view acao, const TDescricaoServico& servico);
// The action of the request: the SOAPAction header, else the action parameter of the
// Content-Type, without quotes.
std::string AcaoDoPedido(std::string_view cabecalhoSoapAction, std::string_view contentType);

// The reply envelope whose body is the text given.
std::string EnvelopeResposta(std::string_view corpo);
// The reply body: the result element in the service's namespace holding the message.
std::string CorpoResultado(const TDescricaoServico& servico, std::string_view resultado, std::string_view mensagem,
                           bool prefixado = false);
std::string EnvelopeFalha(const TFalhaSoap& falha);

}  // namespace zori::autoridade
