/*
 * Builds the request that voids a range of document numbers, and reads requests and answers back
 * from XML. GerarXML derives the identifier from the request's fields and writes both into one
 * text, so the fields must be set before it is called, and ObterNomeArquivo needs the identifier
 * it leaves. LerXMLFromString goes the other way: it fills the request from the text, then passes
 * the same text to TRetInutNFe for the answer. Both readers look elements up whatever their
 * namespace and share the helpers for infInut and the issuer.
 */
#include "webservices/mensagens/InutNFe.h"

#include "model/EscaparXML.h"
#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "webservices/xml/FilhosXml.h"
#include "webservices/xml/ZORiXmlDocument.h"

namespace zori {
namespace {

using auxiliar::EscaparTextoXML;

constexpr int kUFComCPF = 51;  // Mato Grosso lets an issuer with a CPF void its numbers
constexpr std::size_t kDigitosCPF = 11;

// Escapes the value only; the tag is written as given.
std::string Elemento(std::string_view tag, std::string_view valor) {
    return "<" + std::string(tag) + ">" + EscaparTextoXML(valor) + "</" + std::string(tag) + ">";
}

// The infInut group of a voiding's element (the request, or the answer).
const TZORiXmlNode* InfInut(const TZORiXmlNode* elemento) {
    return elemento == nullptr ? nullptr : elemento->Childrens().FindAnyNs("infInut");
}

// The CNPJ wins when both are present; with neither, the result is empty.
std::string CNPJouCPF(const TFilhosXml& ler) {
    const std::string cnpj = ler.Texto("CNPJ");
    return cnpj.empty() ? ler.Texto("CPF") : cnpj;
}

}  // namespace

// ---- Answer ---------------------------------------------------------------------------------

bool TRetInutNFe::LerXml() {
    return LerResposta(XmlRetorno, FErro, [this](const TZORiXmlNode& raiz) {
        versao = TFilhosXml(raiz).Atributo("versao");
        // In a processed voiding the answer is a child of the root; when there is no such child,
        // the root itself is taken as the answer.
        const TZORiXmlNode* resposta = raiz.Childrens().FindAnyNs("retInutNFe");
        const TZORiXmlNode* inf = InfInut(resposta != nullptr ? resposta : &raiz);
        // Without infInut the text still counts as read, and only versao has been set.
        if (inf == nullptr) return true;
        const TFilhosXml ler(*inf);
        Id = ler.Atributo("Id");
        tpAmb = ler.Ambiente();
        verAplic = ler.Texto("verAplic");
        cStat = ler.Inteiro("cStat");
        xMotivo = ler.Texto("xMotivo");
        cUF = ler.Inteiro("cUF");
        ano = ler.Inteiro("ano");
        CNPJ = CNPJouCPF(ler);
        Modelo = ler.Inteiro("mod");
        Serie = ler.Inteiro("serie");
        nNFIni = ler.Inteiro("nNFIni");
        nNFFin = ler.Inteiro("nNFFin");
        dhRecbto = ler.DataHora("dhRecbto");
        nProt = ler.Texto("nProt");
        xJust = ler.Texto("xJust");
        return true;
    });
}

// ---- Request --------------------------------------------------------------------------------

std::string TinutNFe::GerarXML() {
    const std::string emitente = OnlyNumber(CNPJ);
    // Both conditions are needed: 11 digits in another state are treated as a CNPJ and padded with
    // zeros to 14.
    const bool cpf = cUF == kUFComCPF && emitente.size() == kDigitosCPF;
    // 2024 gives "2024" and then "24"; a year given as 24 becomes "0024" and also ends as "24".
    const std::string anoDoisDigitos = IntToStrZero(ano, 4).substr(2);
    // After "ID" come 2 + 2 + 14 + 2 + 3 + 9 + 9 = 41 digits. State 35, year 2024, model 55,
    // series 1 and numbers 10 to 12 give "35", "24", the issuer, "55", "001", "000000010" and
    // "000000012". A CPF fills its 14 places as "000" plus 11 digits.
    IDInutilizacao = "ID" + IntToStrZero(cUF, 2) + anoDoisDigitos +
                     PadLeft(cpf ? "000" + emitente : emitente, 14, '0') + IntToStrZero(modelo, 2) +
                     IntToStrZero(serie, 3) + IntToStrZero(nNFIni, 9) + IntToStrZero(nNFFin, 9);

    std::string xml = "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + EscaparTextoXML(Versao) +
                      "\"><infInut Id=\"" + IDInutilizacao + "\">";
    xml += Elemento("tpAmb", TpAmbToStr(tpAmb)) + "<xServ>INUTILIZAR</xServ>" + Elemento("cUF", std::to_string(cUF));
    xml += Elemento("ano", anoDoisDigitos) + Elemento(cpf ? "CPF" : "CNPJ", emitente);
    // Unlike in the identifier, numbers are written here without padding: series 1 is "001" there
    // and "1" here.
    xml += Elemento("mod", std::to_string(modelo)) + Elemento("serie", std::to_string(serie));
    xml += Elemento("nNFIni", std::to_string(nNFIni)) + Elemento("nNFFin", std::to_string(nNFFin));
    xml += Elemento("xJust", xJust) + "</infInut>";
    if (!signature.URI.empty()) {
        signature.GerarXML();
        xml += signature.Gerador.ArquivoFormatoXML;
    }
    return xml + "</inutNFe>";
}

// Before an identifier is generated or read, the name is just "-ped-inu.xml".
std::string TinutNFe::ObterNomeArquivo() const { return OnlyNumber(IDInutilizacao) + "-ped-inu.xml"; }

bool TinutNFe::LerXMLFromString(std::string_view AXML) {
    try {
        TZORiXmlDocument documento;
        documento.LoadFromXml(AXML);
        XML = AXML;
        const TZORiXmlNode* raiz = documento.Root();
        // A document without a root counts as read and changes nothing but XML.
        if (raiz == nullptr) return true;
        const TZORiXmlNode* pedido = raiz;
        if (raiz->LocalName() == "ProcInutNFe") {
            Versao = TFilhosXml(*raiz).Atributo("versao");
            pedido = raiz->Childrens().FindAnyNs("inutNFe");
        }
        // InfInut accepts null, so a processed voiding without its inutNFe leaves the request's
        // fields as they were.
        if (const TZORiXmlNode* inf = InfInut(pedido)) {
            const TFilhosXml ler(*inf);
            IDInutilizacao = ler.Atributo("Id");
            bool ok = false;
            tpAmb = StrToTpAmb(ok, ler.Texto("tpAmb"));
            cUF = ler.Inteiro("cUF");
            ano = ler.Inteiro("ano");
            CNPJ = CNPJouCPF(ler);
            modelo = ler.Inteiro("mod");
            serie = ler.Inteiro("serie");
            nNFIni = ler.Inteiro("nNFIni");
            nNFFin = ler.Inteiro("nNFFin");
            xJust = ler.Texto("xJust");
        }
        if (pedido != nullptr) LerSignature(pedido->Childrens().FindAnyNs("Signature"), signature);

        // The answer is read from the same text by its own reader. If that fails, RetInutNFe stays
        // as it was and the result is still true.
        TRetInutNFe resposta;
        resposta.XmlRetorno = AXML;
        if (resposta.LerXml()) {
            // The two parts complete each other: the request takes the answer's Id when it has
            // none, and the answer takes the request's justification when it brings none.
            if (IDInutilizacao.empty()) IDInutilizacao = resposta.Id;
            RetInutNFe = resposta;
            if (RetInutNFe.xJust.empty()) RetInutNFe.xJust = xJust;
        }
        return true;
    } catch (const std::exception&) {
        // Fields read before the failure keep their new values, so after false the object may be
        // partly filled.
        return false;
    }
}

bool TinutNFe::LerXML(const std::string& CaminhoArquivo) {
    // A file that cannot be read gives an empty text, which reads as no request.
    return LerXMLFromString(ReadFileBytes(CaminhoArquivo));
}

}  // namespace zori
