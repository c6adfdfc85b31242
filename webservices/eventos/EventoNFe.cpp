#include "webservices/eventos/EventoNFe.h"

#include "component/ZORiNFe.h"
#include "model/ChaveAcesso.h"
#include "model/ConferenciaCampos.h"
#include "model/VerificacaoChave.h"
#include "platform/StrUtils.h"
#include "webservices/eventos/EventoNFeDetalhe.h"

namespace zori {
namespace {

using enum TZORiTipoCampo;
using enum TpcnTpEvento;

constexpr std::size_t kMaximoEventos = 20;
// "ID", the type's six digits, the key and the two-digit sequence.
constexpr std::size_t kTamanhoId = 2 + 6 + TChaveAcesso::kDigitos + 2;
constexpr int kDigitosChave = static_cast<int>(TChaveAcesso::kDigitos);

bool EhManifestacao(TpcnTpEvento t) {
    return t == teManifDestConfirmacao || t == teManifDestCiencia || t == teManifDestDesconhecimento ||
           t == teManifDestOperNaoRealizada;
}

// ObterNomeArquivo: the suffix of each type, after the batch number or the first key.
struct TNomeArquivo {
    TpcnTpEvento tipo;
    bool peloLote;
    std::string_view sufixo;
};
constexpr TNomeArquivo cNomesArquivo[] = {
    {teCCe, true, "-cce.xml"},
    {teCancelamento, true, "-can-eve.xml"},
    {teCancSubst, true, "-can-eve.xml"},
    {teManifDestConfirmacao, true, "-man-des.xml"},
    {teManifDestCiencia, true, "-man-des.xml"},
    {teManifDestDesconhecimento, true, "-man-des.xml"},
    {teManifDestOperNaoRealizada, true, "-man-des.xml"},
    {teEPECNFe, false, "-ped-epec.xml"},
    {tePedProrrog1, false, "-ped-prorr.xml"},
    {tePedProrrog2, false, "-ped-prorr.xml"},
    {teCanPedProrrog1, false, "-can-prorr.xml"},
    {teCanPedProrrog2, false, "-can-prorr.xml"},
    {teComprEntregaNFe, false, "-comp-entr.xml"},
    {teCancComprEntregaNFe, false, "-can-entr.xml"},
    {teAtorInteressadoNFe, false, "-ator-inter.xml"},
};

}  // namespace

std::string IdDoEvento(const TInfEvento& Evento) {
    const std::string sequencia = std::to_string(Evento.nSeqEvento);
    return "ID" + Evento.TipoEvento() + OnlyNumber(Evento.chNFe) + (sequencia.size() < 2 ? "0" : "") + sequencia;
}

TEventoNFe::TEventoNFe() : TZORiXmlWriter(std::make_unique<TZORiXmlWriterOptions>()) {}

bool TEventoNFe::GerarXml() {
    ListaDeAlertas().clear();
    Document().Clear();

    std::unique_ptr<TZORiXmlNode> envEvento = CreateElement("envEvento", kNameSpaceNFe);
    envEvento->SetAttribute("versao", Versao);
    envEvento->AppendChild(AddNode(tcInt64, "#1", "idLote", 1, 15, 1, idLote, "Numero do Lote"));
    TZORiXmlNode& raiz = *envEvento;
    Document().SetRootElement(std::move(envEvento));

    for (TInfEventoCollectionItem& item : Evento) GerarEvento(raiz, item);
    if (Evento.Count() > kMaximoEventos)
        wAlerta("#1", "evento", "", std::string(kMsgMaximoOcorrencias) + std::to_string(kMaximoEventos));

    std::string xml = Document().Xml();
    std::erase_if(xml, [](char c) { return c == '\r' || c == '\n'; });
    FXmlEnvio = std::move(xml);
    return true;
}

void TEventoNFe::GerarEvento(TZORiXmlNode& Raiz, TInfEventoCollectionItem& Item) {
    Item.InfEvento.id = IdDoEvento(Item.InfEvento);
    if (Item.InfEvento.id.size() < kTamanhoId) wAlerta("HP07", "ID", "", "ID de Evento inválido");

    // Each event declares the namespace itself, so that it stays a complete element when
    // the service cuts the request apart to sign every event on its own.
    std::unique_ptr<TZORiXmlNode> evento = CreateElement("evento", kNameSpaceNFe);
    evento->SetAttribute("versao", Versao);
    evento->AppendChild(GerarInfEvento(Item.InfEvento));
    if (!Item.signature.URI.empty()) evento->AppendChild(GerarSignature(Item.signature));
    Raiz.AppendChild(std::move(evento));
}

std::unique_ptr<TZORiXmlNode> TEventoNFe::GerarInfEvento(const TInfEvento& Evento) {
    // The element chNFe carries the text as the event holds it.
    const int orgao = Evento.cOrgao();
    std::unique_ptr<TZORiXmlNode> inf = CreateElement("infEvento");
    inf->SetAttribute("Id", Evento.id);
    inf->AppendChild(AddNode(tcInt, "HP08", "cOrgao", 1, 2, 1, orgao));
    inf->AppendChild(AddNode(tcStr, "HP09", "tpAmb", 1, 1, 1, TpAmbToStr(Evento.tpAmb), "Identificação do Ambiente"));
    GerarAutor(*inf, Evento);
    inf->AppendChild(AddNode(tcStr, "HP12", "chNFe", kDigitosChave, kDigitosChave, 1, Evento.chNFe, "Chave do DFe"));
    if (!auxiliar::ValidarChave(Evento.chNFe)) wAlerta("HP12", "chNFe", "", "Chave de NFe inválida");
    inf->AppendChild(AddNode(tcStr, "HP13", "dhEvento", 1, 50, 1, DataHoraDoEvento(Evento.dhEvento, CUFtoUF(orgao))));
    inf->AppendChild(AddNode(tcInt, "HP14", "tpEvento", 6, 6, 1, Evento.TipoEvento()));
    inf->AppendChild(AddNode(tcInt, "HP15", "nSeqEvento", 1, 2, 1, Evento.nSeqEvento));
    inf->AppendChild(AddNode(tcStr, "HP16", "verEvento", 1, 4, 1, Versao));
    // The interested party's fixed text carries accents.
    if (Evento.tpEvento == teAtorInteressadoNFe) Opcoes().RetirarAcentos = false;
    inf->AppendChild(GerarDetEvento(*this, Evento));
    return inf;
}

// The author: the event's CNPJ, else the issuer the key names. An issuer that is a person
// (a key of the series 910-969) files as a CPF: the last 11 digits of a 14-digit number,
// except in the addressee's manifestations, whose author is the addressee. Of a text that is
// no key, the issuer and the series are read as their extractors read them
// (auxiliar::PartesDoTexto).
void TEventoNFe::GerarAutor(TZORiXmlNode& InfEvento, const TInfEvento& Evento) {
    const TPartesChave partes = auxiliar::PartesDoTexto(Evento.chNFe);
    std::string numero = OnlyNumber(Evento.CNPJ);
    if (numero.empty()) numero = partes.CNPJCPF;
    const int serie = partes.Serie;
    if (numero.size() == 14 && TChaveAcesso::SerieDePessoaFisica(serie) && !EhManifestacao(Evento.tpEvento))
        numero.erase(0, 3);
    if (numero.size() == 14) {
        InfEvento.AppendChild(AddNode(tcStr, "HP10", "CNPJ", 14, 14, 1, numero, "CNPJ(MF)"));
        if (!auxiliar::ValidarCNPJ(numero)) wAlerta("HP10", "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
    } else {
        InfEvento.AppendChild(AddNode(tcStr, "HP11", "CPF", 11, 11, 1, numero, "CPF"));
        if (!auxiliar::ValidarCPF(numero)) wAlerta("HP11", "CPF", "CPF", ERR_MSG_INVALIDO);
    }
}

std::string TEventoNFe::ObterNomeArquivo(TpcnTpEvento tpEvento) const {
    for (const TNomeArquivo& n : cNomesArquivo) {
        if (n.tipo != tpEvento) continue;
        const std::string inicio =
            n.peloLote ? std::to_string(idLote) : (Evento.Empty() ? std::string() : Evento[0].InfEvento.chNFe);
        return inicio + std::string(n.sufixo);
    }
    throw EventoException("Obter nome do arquivo de Evento não Implementado!");
}

}  // namespace zori
