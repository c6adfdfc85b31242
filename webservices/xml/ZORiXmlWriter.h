#pragma once
// TZORiXmlWriter: the base of the writers that build a message through the object model.
// It owns the document being built (no root at first; serialised without declaration,
// without indentation and with empty elements as a start and an end tag), the options and
// the list of alerts.
//
// A descendant builds its tree with AddNode, AddNodeCNPJCPF, GerarSignature and its own
// elements, attaching what they return with AppendChild; a null result is simply not
// attached. AddNode never refuses a value: what is missing, too short, too long or not in
// form becomes an alert line, and the descendant decides by the alert list.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Signature.h"
#include "model/ValorCampo.h"
#include "webservices/xml/ZORiXmlBase.h"
#include "webservices/xml/ZORiXmlDocument.h"

namespace zori {

class TZORiXmlWriterOptions {
public:
    virtual ~TZORiXmlWriterOptions() = default;

    char DecimalChar = '.';         // decimal separator of decimal fields
    bool SomenteValidar = false;    // check values and record alerts, build no element
    bool RetirarEspacos = true;     // collapse runs of blanks in filtered text
    bool RetirarAcentos = true;     // replace accented letters in filtered text
    bool IdentarXML = false;        // the descendant's wish; the base does not read it
    bool SuprimirDecimais = false;  // whole decimal values without decimals
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    std::string QuebraLinha = ";";  // what a line break in filtered text becomes
};

class TZORiXmlWriter {
public:
    virtual ~TZORiXmlWriter();
    TZORiXmlWriter(const TZORiXmlWriter&) = delete;
    TZORiXmlWriter& operator=(const TZORiXmlWriter&) = delete;

    TZORiXmlDocument& Document() { return *FDocument; }
    const TZORiXmlDocument& Document() const { return *FDocument; }
    // Alerts recorded since the descendant last cleared the list.
    std::vector<std::string>& ListaDeAlertas() { return FListaDeAlertas; }
    const std::vector<std::string>& ListaDeAlertas() const { return FListaDeAlertas; }
    TZORiXmlWriterOptions& Opcoes() { return *FOpcoes; }
    const TZORiXmlWriterOptions& Opcoes() const { return *FOpcoes; }
    // Put with ":" before the name of every element CreateElement makes; empty by default.
    const std::string& PrefixoPadrao() const { return FPrefixoPadrao; }
    void SetPrefixoPadrao(std::string_view Value) { FPrefixoPadrao = Value; }

    // An unattached element of the writer's document, named PrefixoPadrao + ":" + AName
    // (AName alone without a prefix), with ANamespace declared on it when given.
    virtual std::unique_ptr<TZORiXmlNode> CreateElement(std::string_view AName, std::string_view ANamespace = {},
                                                        std::string_view APrefixNamespace = {});
    // One typed field. ocorrencias: 1 mandatory, 0 optional, negative skips the call (null,
    // no alert). min and max limit the formatted text in characters. Gives the element
    // named TAG holding the formatted value (through the text filter, escaped exactly once
    // in the XML, when ParseTextoXML), an empty element for an empty mandatory value, and
    // null for an empty optional value or with SomenteValidar. Atributo "name=value" is set
    // on the element. Alerts go through wAlerta.
    virtual std::unique_ptr<TZORiXmlNode> AddNode(TZORiTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                                                  int min, int max, int ocorrencias, const TValorCampo& valor,
                                                  std::string_view Descricao = {}, bool ParseTextoXML = true,
                                                  std::string_view Atributo = {});
    // A "CPF" element (ID2) for 1 to 11 digits, else a "CNPJ" element (ID1), zero-filled
    // when PreencheZeros; "Conteúdo inválido" alerts for a number that fails its check or
    // a length other than 0, 11 or 14.
    std::unique_ptr<TZORiXmlNode> AddNodeCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                                                 bool obrigatorio = true, bool PreencheZeros = true);
    // Records FormatoAlerta with %TAG%, %ID%, %MSG% and %DESCRICAO% (trimmed) replaced;
    // %TAGNIVEL% stays as it is. A blank Alerta records nothing.
    void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta);
    // The unattached Signature element of an RSA-SHA1 enveloped signature carrying the
    // record's values, made with the document's own CreateElement (PrefixoPadrao does not
    // apply); empty values give empty elements.
    std::unique_ptr<TZORiXmlNode> GerarSignature(const TSignature& Signature);
    // The name of the file the message is saved as; empty here.
    virtual std::string ObterNomeArquivo() const;
    // Builds the message; true when it succeeded (each descendant says what that means).
    virtual bool GerarXml() = 0;

protected:
    // The descendant hands over its options object, which the writer owns from then on.
    explicit TZORiXmlWriter(std::unique_ptr<TZORiXmlWriterOptions> AOpcoes);

private:
    std::vector<std::string> FListaDeAlertas;
    std::unique_ptr<TZORiXmlWriterOptions> FOpcoes;
    std::unique_ptr<TZORiXmlDocument> FDocument;
    std::string FPrefixoPadrao;
};

}  // namespace zori
