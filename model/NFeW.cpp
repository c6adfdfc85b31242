/*
 * Runs one document from model to text: GerarXml computes the access key, decides whether the
 * protocol belongs to that key, then sends each group in layout order to the shared generator,
 * which collects both text and alerts. The key has to come first, because the protocol check, the
 * Id of infNFe and the signature's URI all rest on it. Version-dependent formats are also fixed
 * before any group is written. After "</infNFe>" the run may leave a mark, from which
 * GerarXmlAposInfNFe rewrites the tail using the state that run left behind.
 */
#include "model/NFeW.h"

#include <cmath>
#include <cstdio>

#include "model/EscaparXML.h"
#include "model/LayoutTXT.h"
#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/TimeZoneConf.h"

namespace zori {
namespace {

constexpr std::string_view cNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
// Group tags that never show in the alert path: the frame and the observations, whose
// attribute-bearing tags would otherwise stay in it.
constexpr std::string_view cIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
// Ends in a space because AlertaOcorrencias appends the limit: "... Máximo 30".
constexpr std::string_view cMsgOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";
constexpr int cCodigoBrasil = 1058;
constexpr int cMunicipioExterior = 9999999;

// The layout version as "0.00" text, independent of the locale: 4 gives "4.00".
std::string TextoVersao(double versao) {
    // Rounding to whole hundredths first absorbs the binary error of the double: 3.1 becomes 310,
    // then 310 / 100 and 310 % 100 give "3.10". Integers also keep the locale's decimal sign out.
    const long long centesimos = std::llround(versao * 100.0);
    char texto[32];
    std::snprintf(texto, sizeof texto, "%lld.%02lld", centesimos / 100, std::llabs(centesimos % 100));
    return texto;
}

// Not the opposite of AssinaturaVazia: a signature holding only a digest is neither complete nor
// empty, so both conditional options of GerarSignature leave it out.
bool AssinaturaCompleta(const TSignature& s) {
    return !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
}

bool AssinaturaVazia(const TSignature& s) {
    return s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();
}

// One element of the protocol block, its text escaped: the authority's reason may carry
// "&" or "<", and the authorised document must stay well-formed.
std::string ElementoProtocolo(std::string_view tag, std::string_view valor) {
    const std::string nome(tag);
    return "<" + nome + ">" + auxiliar::EscaparTextoXML(valor) + "</" + nome + ">";
}

}  // namespace

TNFeW::TNFeW(TNFe& AOwner, const TNFeWUtilitarios& Utilitarios) : FNFe(AOwner), FUtilitarios(Utilitarios) {
    Gerador.FIgnorarTagNivel = cIgnorarTagNivel;
    Gerador.Opcoes.QuebraLinha = ";";
}

// The bound belongs to Desde: layout 4.00 passes Desde(4.0) and fails Abaixo(4.0).
bool TNFeW::Desde(double versao) const { return FNFe.infNFe.Versao >= versao; }
bool TNFeW::Abaixo(double versao) const { return FNFe.infNFe.Versao < versao; }

void TNFeW::AlertaCampo(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                        std::string_view mensagem) {
    Gerador.wAlerta(ID, TAG, Descricao, mensagem);
}

void TNFeW::AlertaOcorrencias(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                              std::size_t quantidade, int maximo) {
    // The limit itself is allowed: 30 of 30 is silent, 31 alerts. `maximo` must not be negative,
    // since the cast would turn it into a huge limit that is never exceeded.
    if (quantidade <= static_cast<std::size_t>(maximo)) return;
    Gerador.wAlerta(ID, TAG, Descricao, std::string(cMsgOcorrencias) + std::to_string(maximo));
}

std::string TNFeW::UFEmitente() const { return CUFtoUF(FNFe.Ide.cUF); }

std::string TNFeW::DataHoraUTC(TDateTime dataHora) const { return DateTimeTodhUTC(dataHora, UFEmitente()); }

// The "NFe" prefix drops out and the key digits remain; with an empty ID the name is just
// "-nfe.xml".
std::string TNFeW::ObterNomeArquivo() const { return OnlyNumber(FNFe.infNFe.ID) + "-nfe.xml"; }

bool TNFeW::GerarXml() {
    TNFe& nfe = FNFe;
    Gerador.IniciarDocumento();

    FVersao = TextoVersao(nfe.infNFe.Versao);
    const std::string atributoVersao = "versao=\"" + FVersao + "\"";
    // Rates take four decimals from 3.10 and two before it; unit values take ten from 2.00 and
    // four below. Layout 2.00 therefore mixes two-decimal rates with ten-decimal unit values.
    FUsar_tcDe4 = Desde(3.1);
    FormatoValor4ou2 = FUsar_tcDe4 ? TpcnTipoCampo::tcDe4 : TpcnTipoCampo::tcDe2;
    FormatoValor10ou4 = Abaixo(2.0) ? TpcnTipoCampo::tcDe4 : TpcnTipoCampo::tcDe10;

    // A document issued by the tax office carries the office's CNPJ in its key.
    const std::string& emitente = nfe.Avulsa.CNPJ.empty() ? nfe.Emit.CNPJCPF : nfe.Avulsa.CNPJ;
    // The key follows these model fields, so changing one of them, such as the number or the
    // series, changes the document's ID on the next run. An issue type whose text is not a number
    // counts as 0.
    FChaveNFe =
        FUtilitarios.GerarChaveAcesso(nfe.Ide.cUF, nfe.Ide.dEmi, emitente, nfe.Ide.serie, nfe.Ide.nNF,
                                      StrToIntDef(TpEmisToStr(nfe.Ide.tpEmis), 0), nfe.Ide.cNF, nfe.Ide.modelo, -1);
    nfe.infNFe.ID = "NFe" + FChaveNFe;
    // A drawn code stays in the model, so the run after signing gives the same key.
    nfe.Ide.cDV = FUtilitarios.ExtrairDigitoChaveAcesso(nfe.infNFe.ID);
    // Both values are read back from the finished ID before GerarInfNFe runs, so the groups see
    // the same code and check digit that the key holds.
    nfe.Ide.cNF = FUtilitarios.ExtrairCodigoChaveAcesso(nfe.infNFe.ID);

    // Cleared even with the option off, so no template line survives from an earlier run. An empty
    // layout is also a condition for marking the run below.
    Gerador.LayoutArquivoTXT.clear();
    if (Opcoes.GerarTXTSimultaneamente) Gerador.LayoutArquivoTXT = LinhasDeTexto(CarregarLayoutTXT(FVersao));

    // Decided once and kept: the opening nfeProc, the protocol block and the closing tag must
    // agree, and a second call would record a refusal's alert twice.
    const bool autorizada = ProtocoloDoDocumento();
    if (autorizada) Gerador.wGrupo("nfeProc " + atributoVersao + " xmlns=\"" + std::string(cNamespaceNFe) + "\"");
    Gerador.wGrupo("NFe xmlns=\"" + std::string(cNamespaceNFe) + "\"");
    Gerador.wGrupo("infNFe " + atributoVersao + " Id=\"" + nfe.infNFe.ID + "\"", "A01");
    GerarInfNFe();
    Gerador.wGrupo("/infNFe");
    // The old mark refers to text this run has replaced, so it goes first. Testing nProt besides
    // `autorizada` matters for a refused protocol: the refusal may hinge on the digest, which
    // signing changes, so such a run is not marked.
    FFimInfNFe.reset();
    if (!autorizada && nfe.procNFe.nProt.empty() && Gerador.LayoutArquivoTXT.empty()) FFimInfNFe = Gerador.Marcar();
    GerarGruposAposInfNFe();
    if (autorizada) {
        GerarProtNFe(atributoVersao);
        Gerador.wGrupo("/nfeProc");
    }
    Gerador.gtAjustarRegistros(nfe.infNFe.ID);
    return Gerador.ListaDeAlertas.empty();
}

void TNFeW::GerarGruposAposInfNFe() {
    // The QR code alone decides: a model with urlChave but no qrCode gets no infNFeSupl group.
    if (!FNFe.infNFeSupl.qrCode.empty()) GerarInfNFeSupl();
    GerarSignature();
    Gerador.wGrupo("/NFe");
}

std::optional<bool> TNFeW::GerarXmlAposInfNFe() {
    // Looks at the model as it is now, not only at the mark: a protocol added or an ID reassigned
    // since the last run no longer fits the text that would be kept.
    const bool continuavel = FFimInfNFe && FNFe.procNFe.nProt.empty() && Gerador.LayoutArquivoTXT.empty() &&
                             FNFe.infNFe.ID == "NFe" + FChaveNFe;
    if (!continuavel) return std::nullopt;
    // Going back to the mark makes the new tail replace the old one. The mark stays set, so the
    // tail can be rewritten again after another signing.
    Gerador.VoltarPara(*FFimInfNFe);
    GerarGruposAposInfNFe();
    Gerador.gtAjustarRegistros(FNFe.infNFe.ID);
    return Gerador.ListaDeAlertas.empty();
}

void TNFeW::GerarInfNFe() {
    const TNFe& nfe = FNFe;
    // The order of these calls is the order of the elements in the XML, which the NF-e schema
    // fixes, so a new group must be called at its schema position.
    GerarIde();
    GerarEmit();
    GerarAvulsa();
    // A consumer invoice names its buyer only when it has one.
    if (!nfe.Dest.CNPJCPF.empty() || !nfe.Dest.idEstrangeiro.empty() || nfe.Dest.EnderDest.UF == "EX" ||
        nfe.Ide.modelo != 65)
        GerarDest();
    GerarRetirada();
    GerarEntrega();
    GerarautXML();
    GerarDet();
    GerarTotal();
    GerarTransp();
    GerarCobr();
    // Layout 3.10 writes payment for model 65 but not for 55; layout 4.00 writes it for both.
    if ((Desde(3.0) && nfe.Ide.modelo != 55) || Desde(4.0)) Gerarpag();
    if (Desde(4.0)) GerarInfIntermed();
    GerarInfAdic();
    GerarExporta();
    GerarCompra();
    GerarCana();
    if (Desde(4.0)) GerarinfRespTec();
}

void TNFeW::GerarInfNFeSupl() {
    const TinfNFeSupl& supl = FNFe.infNFeSupl;
    Gerador.wGrupo("infNFeSupl", "ZX01");
    // A version-2 QR code ("?p=") holds no character that needs a CDATA section. Neither
    // field is filtered: the generator only escapes them, or keeps the CDATA sections.
    const std::string qrCode =
        supl.qrCode.find("?p=") == std::string::npos ? auxiliar::SecoesCDATA(supl.qrCode) : supl.qrCode;
    Gerador.wCampo(TpcnTipoCampo::tcStr, "ZX02", "qrCode", 100, 600, 1, qrCode,
                   "Texto com o QR-Code impresso no DANFE NFC-e.", false);
    if (Desde(4.0))
        Gerador.wCampo(TpcnTipoCampo::tcStr, "ZX03", "urlChave", 21, 85, 1, supl.urlChave,
                       "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
    Gerador.wGrupo("/infNFeSupl");
}

void TNFeW::GerarSignature() {
    TSignature& assinatura = FNFe.signature;
    bool gerar = false;
    switch (Opcoes.GerarTagAssinatura) {
        case TpcnTagAssinatura::taSempre: gerar = true; break;
        case TpcnTagAssinatura::taNunca: gerar = false; break;
        case TpcnTagAssinatura::taSomenteSeAssinada: gerar = AssinaturaCompleta(assinatura); break;
        case TpcnTagAssinatura::taSomenteParaNaoAssinada: gerar = AssinaturaVazia(assinatura); break;
    }
    if (!gerar) return;
    // The reference must name the Id attribute of infNFe, or the signature would point at no
    // element. It is refreshed only when the signature is written.
    assinatura.URI = "#NFe" + OnlyNumber(FNFe.infNFe.ID);
    // The signature is written by its own generator and its finished text is then inserted here,
    // so the indentation setting has to be copied across first.
    assinatura.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    assinatura.GerarXML();  // its alerts belong to the signing step, not to this document
    Gerador.wTexto(assinatura.Gerador.ArquivoFormatoXML);
}

bool TNFeW::ProtocoloDoDocumento() {
    const TProcNFe& protocolo = FNFe.procNFe;
    if (protocolo.nProt.empty()) return false;
    // Only the digits are compared, so a prefix or separators in chNFe do no harm, while an empty
    // chNFe is refused. Returning here means a wrong key is reported without a second alert about
    // the digest.
    if (OnlyNumber(protocolo.chNFe) != FChaveNFe) {
        Gerador.wAlerta("XR08", "PROTOCOLO/chNFe", "Chave do protocolo",
                        "Chave " + protocolo.chNFe + " difere da chave da NFe " + FChaveNFe +
                            "; NFe gerada sem o protocolo");
        return false;
    }
    // Surrounding blanks are ignored, and a digest missing on either side is no conflict: an
    // unsigned model with a matching key keeps its protocol.
    const std::string digestProtocolo = Trim(protocolo.digVal);
    const std::string digestAssinatura = Trim(FNFe.signature.DigestValue);
    if (!digestProtocolo.empty() && !digestAssinatura.empty() && digestProtocolo != digestAssinatura) {
        Gerador.wAlerta("XR09", "PROTOCOLO/digVal", "Digest do protocolo",
                        "Digest difere do DigestValue da assinatura da NFe; NFe gerada sem o protocolo");
        return false;
    }
    return true;
}

// Called only once ProtocoloDoDocumento has accepted the protocol. The block is built as finished
// text instead of through wCampo, so values go out as the protocol holds them, only escaped.
void TNFeW::GerarProtNFe(const std::string& atributoVersao) {
    const TProcNFe& protocolo = FNFe.procNFe;
    const std::string dhRecbto = Desde(3.1) ? DataHoraUTC(protocolo.dhRecbto) : DateTimeTodh(protocolo.dhRecbto);
    std::string bloco = "<protNFe " + atributoVersao + "><infProt>";
    bloco += ElementoProtocolo("tpAmb", TpAmbToStr(protocolo.tpAmb));
    bloco += ElementoProtocolo("verAplic", protocolo.verAplic);
    bloco += ElementoProtocolo("chNFe", protocolo.chNFe);
    bloco += ElementoProtocolo("dhRecbto", dhRecbto);
    bloco += ElementoProtocolo("nProt", protocolo.nProt);
    bloco += ElementoProtocolo("digVal", protocolo.digVal);
    bloco += ElementoProtocolo("cStat", std::to_string(protocolo.cStat));
    bloco += ElementoProtocolo("xMotivo", protocolo.xMotivo);
    // The layout takes the message pair whole or not at all, and its xMsg never empty.
    if (!protocolo.xMsg.empty()) {
        bloco += ElementoProtocolo("cMsg", std::to_string(protocolo.cMsg));
        bloco += ElementoProtocolo("xMsg", protocolo.xMsg);
    }
    bloco += "</infProt></protNFe>";
    Gerador.wTexto(bloco);
}

void TNFeW::AjustarMunicipioUF(std::string& xUF, std::string& xMun, int& cMun, int cPais, std::string_view vxUF,
                               std::string_view vxMun, int vcMun) {
    // Any country code other than 1058 counts as abroad, including 0 for a country left unset.
    const bool brasil = cPais == cCodigoBrasil;
    // The inputs may be views of the outputs: take the values before writing any.
    std::string uf = brasil ? std::string(vxUF) : "EX";
    std::string municipio = brasil ? std::string(vxMun) : "EXTERIOR";
    cMun = brasil ? vcMun : cMunicipioExterior;
    xUF = std::move(uf);
    xMun = std::move(municipio);
    if (!Opcoes.NormatizarMunicipios) return;

    // A missing code is looked up by name and state, and the early return keeps the name as given.
    // Addresses abroad never get here, as their code is already 9999999.
    if (cMun == 0 && xMun != "EXTERIOR") {
        cMun = FUtilitarios.ObterCodigoMunicipio(xMun, xUF, Opcoes.PathArquivoMunicipios);
        return;
    }
    if (xMun.empty() && cMun != cMunicipioExterior)
        xMun = FUtilitarios.ObterNomeMunicipio(cMun, xUF, Opcoes.PathArquivoMunicipios, true);
}

}  // namespace zori
