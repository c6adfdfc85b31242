/*
 * Adapts the common document component to NF-e and NFC-e: it supplies the configuration type, the
 * namespace and the model name, and turns a message layout into a service address or a schema file
 * name. Lookups go from layout to service name and then to the base class, which searches with the
 * configured model, state, environment and version. The configuration is read on every call, so a
 * changed setting counts from the next lookup. The status and the report link are the only state
 * kept here, and both setters ignore a value already set.
 */
#include "component/ZORiNFe.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

namespace zori {

// The factory goes to the base so that the configuration is created as TConfiguracoesNFe, which
// the static_cast in Configuracoes() relies on. The namespace is set in the body, once the base
// and its security layer exist.
TZORiNFe::TZORiNFe() : TZORiDFe(&TZORiNFe::CriarConfiguracoesNFe) { SSL().SetNameSpaceURI(GetNameSpaceURI()); }

TZORiNFe::~TZORiNFe() {
    if (FDANFE) FDANFE->ComponenteRemovido(*this);
}

void TZORiNFe::SetDANFE(TZORiDFeDANFeReport* Value) {
    if (Value == FDANFE) return;
    TZORiDFeDANFeReport* anterior = FDANFE;
    // The new link is stored before either report is called, so a report that calls SetDANFE back
    // with the same value returns at the first check instead of looping.
    FDANFE = Value;
    // Each side calls the other's setter only while that side still points back, so the
    // calls stop once both agree.
    if (anterior && anterior->ZORiNFe() == this) anterior->SetZORiNFe(nullptr);
    if (Value) Value->SetZORiNFe(this);
}

void TZORiNFe::Notification(const TZORiDFeDANFeReport& Removido) {
    // Compares addresses, so the removal of a report that is no longer linked leaves the current
    // link alone.
    if (&Removido == FDANFE) FDANFE = nullptr;
}

const TNFe& TZORiNFe::NFe(std::size_t Index) const {
    // Every index is out of range here, because QuantidadeNFe() is 0 in this class.
    throw EZORiException("Índice fora dos limites da lista (" + std::to_string(Index) + ")");
}

std::unique_ptr<TConfiguracoes> TZORiNFe::CriarConfiguracoesNFe(TZORiDFe& Owner) {
    return std::make_unique<TConfiguracoesNFe>(&Owner);
}

std::string TZORiNFe::GetNomeModeloDFe() const { return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF); }

std::string TZORiNFe::GetNameSpaceURI() const { return std::string(kNameSpaceNFe); }

void TZORiNFe::EnviarEmail(std::string_view sPara, std::string_view sAssunto, const std::vector<std::string>& sMensagem,
                           const std::vector<std::string>& sCC, const std::vector<std::string>& Anexos,
                           std::string_view DadosNFe, std::string_view NomeArq,
                           const std::vector<std::string>& sReplyTo, const std::vector<std::string>& sBCC) {
    SetStatus(TStatusZORiNFe::stNFeEmail);
    try {
        TZORiDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, DadosNFe, NomeArq, sReplyTo, sBCC);
    } catch (...) {
        SetStatus(TStatusZORiNFe::stIdle);
        throw;
    }
    SetStatus(TStatusZORiNFe::stIdle);
}

std::string TZORiNFe::NomeServicoToNomeSchema(std::string_view NomeServico) const {
    bool ok = false;
    const TLayOut layout = ServicoToLayOut(ok, NomeServico);
    return ok ? SchemaNFeToStr(LayOutToSchema(layout)) : std::string();
}

void TZORiNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL, std::string& Servico,
                                  std::string& SoapAction) {
    const TConfiguracoesNFe& conf = Configuracoes();
    std::string local = conf.WebServices().UF();
    // Under SVC emission the contingency authority replaces the state as the lookup key, while the
    // model, environment and service stay the same.
    if (conf.Geral().FormaEmissao == TpcnTipoEmissao::teSVCAN) local = "SVC-AN";
    if (conf.Geral().FormaEmissao == TpcnTipoEmissao::teSVCRS) local = "SVC-RS";
    // The caller's Versao is overwritten with the configured layout version before the lookup, so
    // its incoming value has no effect. The texts are cleared so that nothing from an earlier
    // lookup remains.
    Versao = VersaoDFToDbl(conf.Geral().VersaoDF);
    URL.clear();
    Servico.clear();
    SoapAction.clear();
    LerServicoDeParams(GetNomeModeloDFe(), local, conf.WebServices().Ambiente, LayOutToServico(LayOutServico), Versao,
                       URL, Servico, SoapAction);
}

std::string TZORiNFe::LerVersaoDeParams(TLayOut LayOutServico) {
    const TConfiguracoesNFe& conf = Configuracoes();
    const double versao = LerVersaoDeParams(GetNomeModeloDFe(), conf.WebServices().UF(), conf.WebServices().Ambiente,
                                            LayOutToServico(LayOutServico), VersaoDFToDbl(conf.Geral().VersaoDF));
    return VersaoSchemaDoubleToString(versao);
}

std::string TZORiNFe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
    const std::string nomeSchema = NomeServicoToNomeSchema(LayOutToServico(ALayOut));
    // A layout whose service has no schema ends here, before any search for a file.
    if (nomeSchema.empty()) return {};
    double versao = VersaoServico;
    return AchaArquivoSchema(nomeSchema, versao);
}

std::string TZORiNFe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
    if (VersaoServico == 0) return {};
    std::string nome = Configuracoes().Arquivos().PathSchemas() + SchemaEventoToStr(ASchemaEventoNFe);
    // The EPEC schema name also carries the model, so NF-e and NFC-e lead to different files.
    // PathSchemas() ends in a separator, which lets the name follow it directly.
    if (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC) nome += GetNomeModeloDFe();
    return nome + "_v" + VersaoSchemaDoubleToString(VersaoServico) + ".xsd";
}

void TZORiNFe::SetStatus(TStatusZORiNFe AValue) {
    if (AValue == FStatus) return;
    // Stored before the callback, so a handler that reads Status() sees the new value.
    FStatus = AValue;
    if (OnStatusChange) OnStatusChange();
}

bool TZORiNFe::CstatProcessado(int AValue) {
    return AValue == 100 || AValue == 110 || AValue == 150 || AValue == 301 || AValue == 302 || AValue == 303;
}

bool TZORiNFe::CstatConfirmada(int AValue) { return CstatProcessado(AValue); }

bool TZORiNFe::CstatCancelada(int AValue) { return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155; }

bool TZORiNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) {
    // The exception holds for layout 3.10 alone: an NFC-e of state 13 gives false at ve310 but
    // true at ve400, through the comparison below.
    if (AVersao == TpcnVersaoDF::ve310 && AModelo == TpcnModeloDF::moNFCe) return AUFCodigo != 13;
    return AVersao >= TpcnVersaoDF::ve310;
}

TSchemaNFe TZORiNFe::IdentificaSchema(std::string_view AXML) const {
    // The order decides when several markers occur: a text holding both infNFe and infEvento
    // counts as an NF-e. A text with none of the four also comes out as schNfe.
    if (AXML.find("<infNFe") != std::string_view::npos) return TSchemaNFe::schNfe;
    if (AXML.find("<infCanc") != std::string_view::npos) return TSchemaNFe::schcancNFe;
    if (AXML.find("<infInut") != std::string_view::npos) return TSchemaNFe::schInutNFe;
    if (AXML.find("<infEvento") == std::string_view::npos) return TSchemaNFe::schNfe;

    std::string evento;
    const auto inicio = AXML.find("<tpEvento>");
    if (inicio != std::string_view::npos) {
        const auto valor = inicio + std::string_view("<tpEvento>").size();
        // Without a closing tag, find gives npos and substr runs to the end of the text, so the
        // code matches none of the known events and the result is schEnvCCe.
        evento = Trim(AXML.substr(valor, AXML.find("</tpEvento>", valor) - valor));
    }
    if (evento == "110111") return TSchemaNFe::schEnvEventoCancNFe;
    if (evento == "210200" || evento == "210210" || evento == "210220" || evento == "210240")
        return TSchemaNFe::schEnvConfRecebto;
    if (evento == "110140") return TSchemaNFe::schEnvEPEC;
    return TSchemaNFe::schEnvCCe;
}

}  // namespace zori
