// The event reply reader: a batch reply with its answers, a processed event with its event
// and detail, what cannot be read.
#include <gtest/gtest.h>

#include "tests/support/ProcessoNoFuso.h"
#include "webservices/eventos/RetEventoNFe.h"

namespace zori {
namespace {

using enum TpcnTpEvento;

// The 44-character access key shared by the first two tests. It is spliced into the replies and
// compared again after the read, so the field has to come back character for character. The
// literals before it are wrapped in std::string because two C strings cannot be joined with "+".
constexpr const char* kChave = "35261211222333000181650010000000011123456780";

// Carries "ns2:" on each element, so a reader that compared the full tag name would find nothing.
// The two answers differ on purpose: the first is registered and has no pending key, the second is
// refused, sparse and has two.
TEST(RetEventoNFe, ABatchReplyGivesEachAnswerWhateverThePrefix) {
    // Has to stand before LerXml and live through the checks. The reply says 10:31:02-03:00, which
    // in São Paulo's zone gives 10:31:02, the moment compared below.
    const quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");  // moments read as written
    TRetEventoNFe r;
    r.XmlRetorno =
        std::string(
            "<ns2:retEnvEvento xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
            "<ns2:idLote>123456789012345</ns2:idLote><ns2:tpAmb>2</ns2:tpAmb><ns2:verAplic>SP_EVENTOS_1</ns2:verAplic>"
            "<ns2:cOrgao>35</ns2:cOrgao><ns2:cStat>128</ns2:cStat><ns2:xMotivo>Lote de Evento Processado</ns2:xMotivo>"
            "<ns2:retEvento versao=\"1.00\"><ns2:infEvento Id=\"ID135260000000002\"><ns2:tpAmb>2</ns2:tpAmb>"
            "<ns2:verAplic>SP_EVENTOS_1</ns2:verAplic><ns2:cOrgao>35</ns2:cOrgao><ns2:cStat>135</ns2:cStat>"
            "<ns2:xMotivo>Evento registrado e vinculado a NF-e</ns2:xMotivo><ns2:chNFe>") +
        kChave +
        "</ns2:chNFe><ns2:tpEvento>110111</ns2:tpEvento><ns2:xEvento>Cancelamento</ns2:xEvento>"
        "<ns2:nSeqEvento>1</ns2:nSeqEvento><ns2:CNPJDest>11222333000181</ns2:CNPJDest>"
        "<ns2:emailDest>a@b.com</ns2:emailDest><ns2:dhRegEvento>2026-12-12T10:31:02-03:00</ns2:dhRegEvento>"
        "<ns2:nProt>135260000000002</ns2:nProt></ns2:infEvento></ns2:retEvento>"
        "<ns2:retEvento versao=\"1.00\"><ns2:infEvento><ns2:cStat>573</ns2:cStat>"
        "<ns2:xMotivo>Rejeição: Duplicidade de Evento</ns2:xMotivo><ns2:tpEvento>110112</ns2:tpEvento>"
        "<ns2:nSeqEvento>2</ns2:nSeqEvento><ns2:CPFDest>11144477735</ns2:CPFDest>"
        "<ns2:chNFePend>35261211222333000181650010000000021123456781</ns2:chNFePend>"
        "<ns2:chNFePend>35261211222333000181650010000000031123456782</ns2:chNFePend>"
        "</ns2:infEvento></ns2:retEvento></ns2:retEnvEvento>";
    // An ASSERT, since the field checks below mean nothing after a failed read.
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "1.00");
    // Fifteen digits do not fit in 32 bits, so the batch number needs a 64-bit field.
    EXPECT_EQ(r.idLote, 123456789012345);
    EXPECT_EQ(r.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.verAplic, "SP_EVENTOS_1");
    EXPECT_EQ(r.cOrgao, 35);
    EXPECT_EQ(r.cStat, 128);
    EXPECT_EQ(r.xMotivo, "Lote de Evento Processado");
    // Guards the indexing of [0] and [1] below.
    ASSERT_EQ(r.retEvento.Count(), 2u);

    // A reference into the list held by "r", valid only while that list is left as the read filled
    // it.
    const TRetInfEvento& registrado = r.retEvento[0].RetInfEvento;
    EXPECT_EQ(registrado.Id, "ID135260000000002");
    EXPECT_EQ(registrado.cStat, 135);
    EXPECT_EQ(registrado.chNFe, kChave);
    EXPECT_EQ(registrado.tpEvento, teCancelamento);
    EXPECT_EQ(registrado.xEvento, "Cancelamento");
    EXPECT_EQ(registrado.nSeqEvento, 1);
    EXPECT_EQ(registrado.CNPJDest, "11222333000181");
    EXPECT_EQ(registrado.emailDest, "a@b.com");
    EXPECT_EQ(registrado.dhRegEvento, TDateTime::Encode(2026, 12, 12, 10, 31, 2));
    EXPECT_EQ(registrado.nProt, "135260000000002");
    // The answer keeps its own piece of the source, from the opening "infEvento" tag to the
    // closing one, with prefix and Id attribute as they came. The enclosing "retEvento" is not
    // part of it.
    EXPECT_TRUE(registrado.XML.starts_with("<ns2:infEvento Id=\"ID135260000000002\">")) << registrado.XML;
    EXPECT_TRUE(registrado.XML.ends_with("</ns2:infEvento>"));

    const TRetInfEvento& recusado = r.retEvento[1].RetInfEvento;
    EXPECT_EQ(recusado.cStat, 573);
    EXPECT_EQ(recusado.tpEvento, teCancSubst);
    // The recipient came as CPFDest here and as CNPJDest in the first answer: one field takes
    // whichever of the two is present.
    EXPECT_EQ(recusado.CNPJDest, "11144477735");
    // The element repeats inside one answer; each occurrence becomes an entry, in document order.
    ASSERT_EQ(recusado.chNFePend.Count(), 2u);
    EXPECT_EQ(recusado.chNFePend[0].ChavePend, "35261211222333000181650010000000021123456781");
    EXPECT_EQ(recusado.chNFePend[1].ChavePend, "35261211222333000181650010000000031123456782");
    // Pending keys belong to the answer that lists them: the second answer's two do not show up in
    // the first.
    EXPECT_TRUE(registrado.chNFePend.Empty());
}

// The other root the reader accepts: "evento" fills InfEvento with its detail, and the "retEvento"
// beside it becomes the single entry of the same list a batch reply fills.
TEST(RetEventoNFe, AProcessedEventGivesTheEventItsDetailAndItsAnswer) {
    const quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");  // moments read as written
    TRetEventoNFe r;
    r.XmlRetorno =
        std::string(
            "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
            "<infEvento Id=\"ID110140") +
        kChave + "01\"><cOrgao>91</cOrgao><tpAmb>2</tpAmb><CPF>11144477735</CPF><chNFe>" + kChave +
        "</chNFe><dhEvento>2026-12-12T10:30:00-03:00</dhEvento><tpEvento>110140</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
        "<descEvento>EPEC</descEvento><cOrgaoAutor>35</cOrgaoAutor><tpAutor>1</tpAutor>"
        "<verAplic>Quiravel 1.0</verAplic><dhEmi>2026-12-12T10:00:00-03:00</dhEmi><tpNF>1</tpNF>"
        "<IE>111111111111</IE><dest><UF>SP</UF><CNPJ>11222333000181</CNPJ><IE>2</IE><vNF>100.50</vNF>"
        "<vICMS>18.09</vICMS><vST>1,00</vST></dest><latGPS>-23.550520</latGPS><tpAutorizacao>1</tpAutorizacao>"
        "<tpMotivo>4</tpMotivo><autXML><CPF>11144477735</CPF></autXML><autXML><CNPJ>1</CNPJ></autXML>"
        "<chNFeRef>ignorada</chNFeRef></detEvento></infEvento><Signature "
        "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>abc</SignatureValue></Signature></evento>"
        "<retEvento versao=\"1.00\"><infEvento><cStat>136</cStat><nProt>891260000000001</nProt></infEvento>"
        "</retEvento></procEventoNFe>";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "1.00");
    // Nothing stands directly under this root but its two blocks, so the batch fields keep their
    // defaults. The 136 further down belongs to the answer and must not climb into r.cStat.
    EXPECT_EQ(r.idLote, 0);
    EXPECT_EQ(r.cStat, 0);
    EXPECT_EQ(r.xMotivo, "");
    EXPECT_TRUE(r.signature.SignatureValue.empty());  // the signature lies inside "evento"

    const TInfEvento& e = r.InfEvento;
    // The identifier is read as one text: "ID", the event type 110140, the 44-digit key and "01",
    // 54 characters in all.
    EXPECT_EQ(e.id, std::string("ID110140") + kChave + "01");
    EXPECT_EQ(e.cOrgao(), 91);
    EXPECT_EQ(e.tpAmb, TpcnTipoAmbiente::taHomologacao);
    // The author came as CPF; it shares the field with the CNPJ, as the recipient's does.
    EXPECT_EQ(e.CNPJ, "11144477735");
    EXPECT_EQ(e.chNFe, kChave);
    EXPECT_EQ(e.dhEvento, TDateTime::Encode(2026, 12, 12, 10, 30));
    EXPECT_EQ(e.tpEvento, teEPECNFe);
    EXPECT_EQ(e.nSeqEvento, 1);
    EXPECT_EQ(e.versaoEvento, "1.00");

    const TDetEvento& d = e.detEvento;
    EXPECT_EQ(d.descEvento, "EPEC");
    // The author's body, 35, is kept apart from the 91 that "infEvento" gives as cOrgao.
    EXPECT_EQ(d.cOrgaoAutor, 35);
    EXPECT_EQ(d.tpAutor, TpcnTipoAutor::taEmpresaEmitente);
    EXPECT_EQ(d.verAplic, "Quiravel 1.0");
    EXPECT_EQ(d.dhEmi, TDateTime::Encode(2026, 12, 12, 10));
    EXPECT_EQ(d.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(d.IE, "111111111111");
    EXPECT_EQ(d.dest.UF, "SP");
    EXPECT_EQ(d.dest.CNPJCPF, "11222333000181");
    // The tag IE appears twice, once in the detail and once in "dest". Each value stays at its own
    // level: 111111111111 above, 2 here.
    EXPECT_EQ(d.dest.IE, "2");
    // The three amounts lie inside "dest" in the text but are kept by the detail itself.
    // FromScaled counts ten-thousandths, so 100.50 is 1005000 and 18.09 is 180900. vST is written
    // "1,00", which shows that a decimal comma is read too.
    EXPECT_EQ(d.vNF, Currency::FromScaled(1005000));
    EXPECT_EQ(d.vICMS, Currency::FromScaled(180900));
    EXPECT_EQ(d.vST, Currency(1));
    EXPECT_DOUBLE_EQ(d.latGPS, -23.55052);
    EXPECT_EQ(d.tpAutorizacao, TAutorizacao::taPermite);
    EXPECT_EQ(d.tpMotivo, TtpMotivo::tmOutro);
    // The text has two autXML blocks. The one with the CPF is kept; the one whose CNPJ is just "1"
    // gives no entry.
    ASSERT_EQ(d.autXML.Count(), 1u);
    EXPECT_EQ(d.autXML[0].CNPJCPF, "11144477735");
    EXPECT_EQ(d.xCondUso().size(), 525u);  // absent: the correction letter's fixed text
    EXPECT_EQ(d.chNFeRef, "");             // not read

    ASSERT_EQ(r.retEvento.Count(), 1u);
    EXPECT_EQ(r.retEvento[0].RetInfEvento.cStat, 136);
    EXPECT_EQ(r.retEvento[0].RetInfEvento.nProt, "891260000000001");
}

TEST(RetEventoNFe, ASignatureDirectlyUnderTheRootIsRead) {
    TRetEventoNFe r;
    r.XmlRetorno =
        "<retEnvEvento><cStat>128</cStat><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<Reference URI=\"#ID1\"><DigestValue>ZGln</DigestValue></Reference></SignedInfo>"
        "<SignatureValue>c2ln</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate>"
        "</X509Data></KeyInfo></Signature></retEnvEvento>";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 128);
    // The digest, the signature and the certificate are kept as the base64 text they arrive in,
    // not decoded.
    EXPECT_EQ(r.signature.DigestValue, "ZGln");
    EXPECT_EQ(r.signature.SignatureValue, "c2ln");
    EXPECT_EQ(r.signature.X509Certificate, "Y2VydA==");
}

// False covers text that is empty, not XML or broken, and also well-formed event messages whose
// content falls short. A foreign root gives true, so true alone does not mean that an event was
// found; callers have to look at the fields.
TEST(RetEventoNFe, WhatCannotBeReadGivesFalse) {
    struct Caso {
        const char* texto;
        bool lido;
    };
    const Caso casos[] = {
        {"", false},
        {"isto não é XML", false},
        {"<retEnvEvento><cStat>128</retEnvEvento>", false},
        {"<procEventoNFe versao=\"1.00\"><retEvento/></procEventoNFe>", false},
        {"<envEvento versao=\"1.00\"><evento/></envEvento>", false},
        {"<retConsStatServ><cStat>107</cStat></retConsStatServ>", true},  // another message: nothing read
    };
    for (const Caso& c : casos) {
        // A new reader for each case, so that values left by one text cannot decide the checks of
        // the next.
        TRetEventoNFe r;
        r.XmlRetorno = c.texto;
        EXPECT_EQ(r.LerXml(), c.lido) << c.texto;
        // The third case states 128 before its tags stop matching, and the last states 107 under a
        // foreign root. Neither number may reach the field.
        EXPECT_EQ(r.cStat, 0) << c.texto;
        EXPECT_TRUE(r.retEvento.Empty()) << c.texto;
    }
}

}  // namespace
}  // namespace zori
