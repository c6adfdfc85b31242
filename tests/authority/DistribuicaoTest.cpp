// Document distribution against the double: the party's documents in its own NSU order, each
// a gzip-compressed, Base64 docZip of one of the four schemas, and the three ways to ask.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/xml/Compactacao.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

using autoridade::Descricao;

// Pedir sends one distribution query with the company's certificate and checks the reply against
// its schema, and Documentos unpacks the docZip entries of that reply into number, schema name and
// XML. AutorizarECancelar fills the double beforehand through the authorisation and event
// services, which is where the distributed documents come from. The tests then compare what each
// kind of query returns, including one with a deliberately broken entry.
class Distribuicao : public ComAutoridade {
protected:
    std::string Pedir(const std::string& mensagem) {
        const autoridade::TDescricaoServico& d = Descricao(TServico::Distribuicao);
        TEnvioSoap envio;
        envio.caminho = std::string(d.caminho);
        // The message goes inside nfeDadosMsg, which itself sits inside the operation's element,
        // unlike services that take nfeDadosMsg directly as the body's element.
        envio.corpo = Envelope(d.namespaceWsdl, "<nfeDadosMsg>" + mensagem + "</nfeDadosMsg>", "nfeDistDFeInteresse");
        envio.certificadoPem = autoridade_->Certificado().certPem;
        envio.chavePem = autoridade_->Certificado().chavePem;
        const TRespostaSoap r = cliente_.Enviar(envio);
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo, "nfeDistDFeInteresseResult");
        EXPECT_TRUE(ret) << r.corpo;
        // Without a result there is nothing to validate, so the schema check is skipped and the
        // one failure above is reported.
        if (!ret) return {};
        EXPECT_EQ(ErroDeSchema(*ret, "retDistDFeInt_v1.01.xsd"), "") << *ret;
        return *ret;
    }
    struct TDocZip {
        std::string nsu, schema, xml;
    };
    static std::vector<TDocZip> Documentos(const std::string& ret) {
        std::vector<TDocZip> documentos;
        for (const std::string& doc : Elementos(ret, "docZip")) {
            // The offsets skip the attribute's name, equals sign and opening quote: 5 characters
            // for NSU, 8 for schema.
            const std::size_t nsu = doc.find("NSU=\"") + 5;
            const std::size_t schema = doc.find("schema=\"") + 8;
            const std::optional<std::string> bytes = autoridade::DeBase64(Campo(doc, "docZip"));
            // A failure in either Base64 or gzip leaves xml empty, and the entry then carries a
            // marker text instead of being dropped, so positions and counts still hold.
            const std::optional<std::string> xml = bytes ? autoridade::DeGzip(*bytes) : std::nullopt;
            documentos.push_back({doc.substr(nsu, 15), doc.substr(schema, doc.find('"', schema) - schema),
                                  xml.value_or("não descompactou")});
        }
        return documentos;
    }
    // An NFC-e authorised and then cancelled: four documents for the company.
    std::string AutorizarECancelar() {
        // The options are kept in one object so that the signed document and the key rebuilt from
        // it share the same number, code and issue time.
        const TOpcoesNfce o = NfceDeAgora(71);
        const std::string ret = Resultado(TServico::Autorizacao, EnviNFe({NfceAssinada(o)}), "retEnviNFe_v4.00.xsd");
        // The cancellation must quote the protocol number of the authorisation, so it can only
        // follow that reply.
        Resultado(TServico::Evento, EnvEvento({Evento(Cancelamento(ChaveNfceDeTeste(o), Campo(ret, "nProt")))}),
                  "retEnvEvento_v1.00.xsd");
        return ChaveNfceDeTeste(o);
    }
};

TEST_F(Distribuicao, HandsThePartysDocumentsInItsOrderEachValidAgainstItsSchema) {
    // Before anything is authorised the query answers 137, with no documents to hand over.
    EXPECT_EQ(Campo(Pedir(DistDFeInt("distNSU", "000000000000000")), "cStat"), "137");
    const std::string chave = AutorizarECancelar();

    const std::string ret = Pedir(DistDFeInt("distNSU", "000000000000000"));
    EXPECT_EQ(Campo(ret, "cStat"), "138");
    EXPECT_EQ(Campo(ret, "ultNSU"), "000000000000004");
    EXPECT_EQ(Campo(ret, "maxNSU"), "000000000000004");
    const std::vector<TDocZip> documentos = Documentos(ret);
    // ASSERT stops here on a wrong count, since the code below indexes both arrays up to the
    // fourth entry.
    ASSERT_EQ(documentos.size(), 4u);
    // Summary and full document alternate, first for the authorisation and then for the
    // cancellation.
    const char* schemas[] = {"resNFe_v1.01.xsd", "procNFe_v4.00.xsd", "resEvento_v1.01.xsd", "procEventoNFe_v1.00.xsd"};
    for (std::size_t i = 0; i < documentos.size(); ++i) {
        // Fourteen zeros and one digit make the 15 of an NSU, which holds for up to nine
        // documents.
        EXPECT_EQ(documentos[i].nsu, "00000000000000" + std::to_string(i + 1));
        EXPECT_EQ(documentos[i].schema, schemas[i]);
        EXPECT_EQ(ErroDeSchema(documentos[i].xml, schemas[i]), "") << documentos[i].xml;
        EXPECT_EQ(Campo(documentos[i].xml, "chNFe"), chave);
    }
    EXPECT_EQ(Campo(documentos[0].xml, "xNome"), "FARMÁCIA TESTE LTDA");
    // The documents still carry their senders' signatures, intact.
    EXPECT_TRUE(AssinaturaConfere(documentos[1].xml, "infNFe"));
    EXPECT_TRUE(AssinaturaConfere(documentos[3].xml, "infEvento"));
    // Changing the issuer's name inside the signed element must break the signature, which proves
    // that the check above can fail.
    std::string alterado = documentos[1].xml;
    alterado.replace(alterado.find("FARMÁCIA TESTE"), 8, "DROGARIA");
    EXPECT_FALSE(AssinaturaConfere(alterado, "infNFe"));

    // The query returns what comes after the given NSU, so asking from 4, the last one, finds
    // nothing.
    EXPECT_EQ(Campo(Pedir(DistDFeInt("distNSU", "000000000000004")), "cStat"), "137");
}

TEST_F(Distribuicao, OneNsuOneKeyAndAnotherParty) {
    const std::string chave = AutorizarECancelar();
    // consNSU returns exactly the number asked for: 3 is the summary of the cancellation.
    const std::vector<TDocZip> porNsu = Documentos(Pedir(DistDFeInt("consNSU", "000000000000003")));
    ASSERT_EQ(porNsu.size(), 1u);
    EXPECT_EQ(porNsu[0].schema, "resEvento_v1.01.xsd");
    // All four documents carry this key, yet the query by key returns only the full authorised
    // document.
    const std::vector<TDocZip> porChave = Documentos(Pedir(DistDFeInt("consChNFe", chave)));
    ASSERT_EQ(porChave.size(), 1u);
    EXPECT_EQ(porChave[0].schema, "procNFe_v4.00.xsd");
    // Another party's documents are not the company certificate's to ask for.
    EXPECT_EQ(Campo(Pedir(DistDFeInt("distNSU", "000000000000000", "11444777000161")), "cStat"), "593");
}

TEST_F(Distribuicao, ABrokenEntryIsNotCompressedData) {
    AutorizarECancelar();
    // The fault is set for the distribution service before the query, and it spoils the first
    // entry while the second still unpacks and validates.
    autoridade_->Injetar({.servico = TServico::Distribuicao, .tipo = TTipoFalha::DocZipQuebrado});
    const std::vector<TDocZip> documentos = Documentos(Pedir(DistDFeInt("distNSU", "000000000000000")));
    ASSERT_EQ(documentos.size(), 4u);
    EXPECT_EQ(documentos[0].xml, "não descompactou");
    EXPECT_EQ(ErroDeSchema(documentos[1].xml, "procNFe_v4.00.xsd"), "");
}

}  // namespace
}  // namespace zori::test
