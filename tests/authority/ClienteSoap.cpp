/*
 * Posts SOAP requests to the double through libcurl and picks the XML of the replies apart. The
 * two ways of sending a prepared request differ in the handle they give to Executar: a fresh one
 * for the call, or one the client keeps and resets before each use. The overload that takes a
 * service fills in path, envelope and certificate, then goes the first way. The reading helpers
 * parse their text anew on each call and return copies, so no node outlives its document.
 */
#include "tests/authority/ClienteSoap.h"

#include "tests/authority/server/xml/Schemas.h"
#include "tests/authority/server/xml/Xml.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace zori::test {
namespace {

using namespace autoridade;

// libcurl may call this several times for one reply, so it appends. Returning any other count than
// the bytes it was given would make libcurl end the transfer with a write error.
size_t Juntar(char* dados, size_t tamanho, size_t quantos, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * quantos);
    return tamanho * quantos;
}

struct TLiberaLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// CURL_BLOB_COPY makes libcurl keep its own copy, so the text need not outlive this call.
void Blob(CURL* curl, CURLoption opcao, const std::string& texto) {
    curl_blob blob{const_cast<char*>(texto.data()), texto.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, opcao, &blob);
}

// Goes along siblings in the loop and down by recursion, so matches come in document order and one
// nested inside another is listed too.
void Procurar(xmlNode* no, std::string_view nome, std::vector<xmlNode*>& achados) {
    for (; no != nullptr; no = no->next) {
        if (EhElemento(no, nome, {})) achados.push_back(no);
        Procurar(no->children, nome, achados);
    }
}

// The nodes belong to doc and are valid only while it lives; a document that did not parse gives
// an empty list.
std::vector<xmlNode*> Achados(const TDocumento& doc, std::string_view nome) {
    std::vector<xmlNode*> achados;
    if (doc) Procurar(xmlDocGetRootElement(doc.get()), nome, achados);
    return achados;
}

std::string PastaSchemas() {
    const char* pasta = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return pasta != nullptr ? pasta : QUIRAVEL_TEST_SCHEMA_DIR;
}

}  // namespace

TRespostaSoap TClienteSoap::Enviar(TEnvioSoap envio) const {
    const std::unique_ptr<CURL, TLiberaCurl> curl(curl_easy_init());
    return Executar(curl.get(), envio);
}

TRespostaSoap TClienteSoap::EnviarNaConexaoMantida(TEnvioSoap envio) {
    if (!mantida_) mantida_.reset(curl_easy_init());
    // The reset drops the options of the previous request, such as its certificate, but keeps the
    // handle's open connections, which is what lets the next request reuse one.
    curl_easy_reset(mantida_.get());
    return Executar(mantida_.get(), envio);
}

TRespostaSoap TClienteSoap::Executar(CURL* curl, const TEnvioSoap& envio) const {
    const std::string url = "https://127.0.0.1:" + std::to_string(autoridade_.Porta()) + envio.caminho;
    std::unique_ptr<curl_slist, TLiberaLista> cabecalhos(
        curl_slist_append(nullptr, ("Content-Type: " + envio.contentType).c_str()));
    // Ownership is released before appending because libcurl returns the same head for a list that
    // has entries: with get(), reset would free the list it had just stored.
    if (!envio.soapAction.empty())
        cabecalhos.reset(curl_slist_append(cabecalhos.release(), ("SOAPAction: \"" + envio.soapAction + "\"").c_str()));
    TRespostaSoap resposta;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl keeps only the pointer to the body, so envio must live until the transfer ends. The
    // explicit size lets a body with a NUL byte go whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envio.corpo.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(envio.corpo.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, envio.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Juntar);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &resposta.corpo);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    Blob(curl, CURLOPT_CAINFO_BLOB, autoridade_.CaPem());
    if (!envio.certificadoPem.empty()) {
        Blob(curl, CURLOPT_SSLCERT_BLOB, envio.certificadoPem);
        Blob(curl, CURLOPT_SSLKEY_BLOB, envio.chavePem);
    }
    resposta.erro = curl_easy_perform(curl);
    // Stays 0 when no HTTP answer came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resposta.status);
    const char* tipo = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &tipo);
    // The string belongs to the handle, which may be freed right after the return, hence the copy.
    if (tipo != nullptr) resposta.contentType = tipo;
    return resposta;
}

TRespostaSoap TClienteSoap::Enviar(TServico servico, std::string_view mensagem) const {
    const TDescricaoServico& d = Descricao(servico);
    TEnvioSoap envio;
    envio.caminho = std::string(d.caminho);
    envio.corpo = Envelope(d.namespaceWsdl, mensagem);
    envio.certificadoPem = autoridade_.Certificado().certPem;
    envio.chavePem = autoridade_.Certificado().chavePem;
    return Enviar(envio);
}

// Content and header text go in unescaped, so they must already be well-formed XML.
std::string Envelope(std::string_view namespaceServico, std::string_view conteudo, std::string_view elemento,
                     std::string_view cabecalho) {
    const std::string ns(namespaceServico);
    const std::string nome(elemento);
    std::string envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">";
    if (!cabecalho.empty())
        envelope += "<soap12:Header><nfeCabecMsg xmlns=\"" + ns + "\">" + std::string(cabecalho) +
                    "</nfeCabecMsg></soap12:Header>";
    return envelope + "<soap12:Body><" + nome + " xmlns=\"" + ns + "\">" + std::string(conteudo) + "</" + nome +
           "></soap12:Body></soap12:Envelope>";
}

std::optional<std::string> ResultadoDaResposta(const std::string& resposta, std::string_view elemento) {
    const TDocumento doc = LerXml(resposta);
    const std::vector<xmlNode*> resultados = Achados(doc, elemento);
    if (resultados.empty()) return std::nullopt;
    const std::vector<xmlNode*> mensagens = Filhos(resultados.front());
    // An empty result element, or one with several children, gives nullopt as well.
    if (mensagens.size() != 1) return std::nullopt;
    return XmlExterno(mensagens.front());
}

std::string Campo(const std::string& xml, std::string_view nome) {
    const TDocumento doc = LerXml(xml);
    const std::vector<xmlNode*> achados = Achados(doc, nome);
    // An absent element and an empty one look the same to the caller.
    return achados.empty() ? std::string() : Texto(achados.front());
}

std::vector<std::string> Elementos(const std::string& xml, std::string_view nome) {
    const TDocumento doc = LerXml(xml);
    std::vector<std::string> textos;
    for (xmlNode* no : Achados(doc, nome)) textos.push_back(XmlExterno(no));
    return textos;
}

std::string LerArquivo(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::ostringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

std::string ErroDeSchema(const std::string& xml, std::string_view schema) {
    // Built on the first call and kept, so a later change of the environment variable has no
    // effect.
    static TSchemas schemas(PastaSchemas());
    const TDocumento doc = LerXml(xml);
    if (!doc) return "XML mal formado";
    return schemas.Validar(doc.get(), schema);
}

}  // namespace zori::test
