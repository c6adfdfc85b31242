#pragma once
// TNFeW: the document writer. It turns one document model (TNFe) into the XML of the
// national NF-e / NFC-e layout, versions 2.00 to 4.00, through its own generator.
//
// The writer never raises on bad content: it writes what the model holds, records an alert
// for every check that fails (generator alerts, the layout's field checks, occurrence
// limits) and reports success only when no alert was recorded. Each run starts from
// cleared alerts and outputs, so a run depends only on the model and the options.
//
// A run writes back into the model: infNFe.ID, Ide.cNF (a drawn numeric code stays, so a
// later run gives the same key) and Ide.cDV; from layout 4.00 an empty bar code becomes
// "SEM GTIN"; an empty IPI framing code becomes "999"; before layout 3.10 the recipient's
// IE indicator becomes inContribuinte; the signature's URI follows the key.
//
// The group writers are split by family: NFeW.cpp (frame, key, signature, protocol),
// NFeWIdentificacao.cpp, NFeWParticipantes.cpp, NFeWProduto.cpp, NFeWCombustivel.cpp,
// NFeWImposto.cpp (item tax frame, IPI, II), NFeWImpostoICMS.cpp (the ICMS tables),
// NFeWImpostoContribuicoes.cpp (PIS, COFINS), NFeWImpostoServico.cpp (ISSQN, destination-state
// ICMS, returned goods, item notes), NFeWTotais.cpp, NFeWTransporte.cpp (transport, billing),
// NFeWPagamento.cpp (payment, intermediary) and NFeWInformacoes.cpp (closing groups).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/Gerador.h"
#include "model/NFe.h"
#include "model/NFeWUtilitarios.h"

namespace zori {

namespace nfew {

// The writer's options; a class of its own, distinct from the generator's options.
class TGeradorOpcoes {
public:
    // Also fill the text form of the document (the generator's ArquivoFormatoTXT) from the
    // text-layout template of the document's version (model/LayoutTXT.h).
    bool GerarTXTSimultaneamente = false;
    bool GerarTagIPIparaNaoTributado = true;  // an IPINT group for a non-taxed IPI situation
    bool NormatizarMunicipios = false;        // fill a missing municipality code or name
    std::string PathArquivoMunicipios;        // the lookup file of that normalisation
    TpcnTagAssinatura GerarTagAssinatura = TpcnTagAssinatura::taSomenteSeAssinada;
    bool ValidarInscricoes = false;     // check state registrations and SUFRAMA numbers
    bool ValidarListaServicos = false;  // check the ISSQN service-list item
    bool CamposFatObrigatorios = true;  // from 4.00 the invoice fields are always written
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
};

// The IDs of one observation group (obsCont/obsFisco of an item or of the document).
struct TIdsObservacao {
    std::string_view tag, idGrupo, idAlerta, idTexto;
};

}  // namespace nfew

// The medicine-code check: a code whose length is not 6 characters passes, and of the
// six-character codes only "ISENTO".
bool ValidacProdANVISA(std::string_view cProdANVISA);

class TNFeW {
public:
    TGerador Gerador;  // ArquivoFormatoXML receives the document, ListaDeAlertas the alerts
    nfew::TGeradorOpcoes Opcoes;
    // Technical-responsible security code and its id, set by the document before each run;
    // with both present the technical-responsible group carries idCSRT and hashCSRT.
    int IdCSRT = 0;
    std::string CSRT;

    // `AOwner` and `Utilitarios` must outlive the writer; the writer owns neither.
    TNFeW(TNFe& AOwner, const TNFeWUtilitarios& Utilitarios);
    TNFeW(const TNFeW&) = delete;
    TNFeW& operator=(const TNFeW&) = delete;

    TNFe& NFe() const { return FNFe; }

    // Writes the whole document into Gerador.ArquivoFormatoXML (replacing what was there)
    // and returns true when no alert was recorded. Raises only what the municipality lookup
    // raises, and only with NormatizarMunicipios on.
    //
    // A model holding a protocol (procNFe.nProt) is written as the processed document
    // (nfeProc) only when that protocol is this document's: its chNFe is the key this run
    // computes and, when the protocol's digVal and the signature's DigestValue are both
    // known, they are equal. A document changed after its authorisation is written bare,
    // with the alert XR08 (key) or XR09 (digest): it was never authorised in that form.
    bool GerarXml();

    // Writes again only what follows the infNFe group (the QR-code group, the signature and
    // the closing tag) over the text of the last GerarXml, everything up to "</infNFe>"
    // kept byte for byte, and returns what GerarXml would. For the step after signing,
    // which changes only the signature and the QR-code group: the caller guarantees that
    // nothing else in the model or the options changed since that run. Nothing, with
    // nothing changed, when the last run cannot be continued so (no earlier run, a text
    // layout, or a protocol, whose acceptance depends on the signature): the caller then
    // runs GerarXml.
    std::optional<bool> GerarXmlAposInfNFe();

    // The access key written by the last run (44 digits).
    const std::string& ChaveNFe() const { return FChaveNFe; }

    // The digits of infNFe.ID followed by "-nfe.xml".
    std::string ObterNomeArquivo() const;

    // The address of the emitter, the recipient or a place as it is written: abroad
    // (cPais not 1058) 9999999, "EXTERIOR" and "EX"; in Brazil the given values, with a
    // missing code or name filled from the municipality file when NormatizarMunicipios is on.
    void AjustarMunicipioUF(std::string& xUF, std::string& xMun, int& cMun, int cPais, std::string_view vxUF,
                            std::string_view vxMun, int vcMun);

    // Forward declarations of the shared bodies' descriptions, defined where they are used.
    struct TCamposEndereco;
    struct TFormatoEndereco;
    struct TValoresContribuicao;
    struct TNomesContribuicao;

private:
    // ---- Rules shared by the group writers (NFeW.cpp) ---------------------------------------
    bool Desde(double versao) const;   // layout version at least `versao`
    bool Abaixo(double versao) const;  // layout version below `versao`
    int MaxTaxa() const { return FUsar_tcDe4 ? 7 : 5; }
    // One "Conteúdo inválido" alert (or `mensagem`) of a failed check.
    void AlertaCampo(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                     std::string_view mensagem = ERR_MSG_INVALIDO);
    // The occurrence-limit alert when `quantidade` exceeds `maximo`.
    void AlertaOcorrencias(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                           std::size_t quantidade, int maximo);
    std::string UFEmitente() const;  // the state abbreviation of Ide.cUF
    // The layout's date-time with the UTC offset of the document's state.
    std::string DataHoraUTC(TDateTime dataHora) const;

    void GerarInfNFe();
    // The QR-code group, the signature and the closing "</NFe>".
    void GerarGruposAposInfNFe();
    void GerarInfNFeSupl();
    void GerarSignature();
    // Whether the model's protocol is this document's (see GerarXml); alerts when it is not.
    bool ProtocoloDoDocumento();
    void GerarProtNFe(const std::string& atributoVersao);

    // ---- Identification (NFeWIdentificacao.cpp) ------------------------------------------------
    void GerarIde();
    void GerarIdeNFref();
    void GerarIdeNFrerefNFe(std::size_t i);
    void GerarIdeNFrefRefNF(std::size_t i);
    void GerarRefNFP(std::size_t i);
    void GerarIdeNFrerefCTe(std::size_t i);
    void GerarRefECF(std::size_t i);

    // ---- Parties and places (NFeWParticipantes.cpp) --------------------------------------------
    void GerarEmit();
    void GerarEmitEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    std::string GerarDestEnderDest();
    void GerarRetirada();
    void GerarEntrega();
    void GerarautXML();
    // The fields every address and place share, written once for the four groups.
    void GerarEndereco(const TCamposEndereco& campos, const TFormatoEndereco& formato);
    void GerarLocal(const TLocalNFe& local, std::string_view grupo, char letra);

    // ---- Items and product (NFeWProduto.cpp) -----------------------------------------------------
    void GerarDet();
    void GerarDetProd(std::size_t i);
    void GerarDetProdNVE(std::size_t i);
    void GerarDetProdgCred(std::size_t i);
    void GerarDetProdDI(std::size_t i);
    void GerarDetProdDIadi(std::size_t i, std::size_t j);
    void GerarDetProddetExport(std::size_t i);
    void GerarDetProdRastro(std::size_t i);
    void GerarDetProdVeicProd(std::size_t i);
    void GerarDetProdMed(std::size_t i);
    void GerarDetProdArma(std::size_t i);
    void ConferirGTIN(std::string_view GTIN, std::string_view ID, std::string_view TAG, std::string_view Descricao);

    // ---- Fuel (NFeWCombustivel.cpp) ----------------------------------------------------------------
    void GerarDetProdComb(std::size_t i);
    void GerarDetProdCombCIDE(std::size_t i);
    void GerarDetProdCombencerrante(std::size_t i);
    void GerarDetProdCombencerranteorigComb(std::size_t i);
    void GerarDetProdCombICMS(std::size_t i);
    void GerarDetProdCombICMSInter(std::size_t i);
    void GerarDetProdCombICMSCons(std::size_t i);

    // ---- Item taxes (NFeWImposto*.cpp) -------------------------------------------------------------
    void GerarDetImposto(std::size_t i);
    void GerarDetImpostoICMS(std::size_t i);
    // The two forcing rules of the ICMS groups (rejections 938 and 906): 1 or 0.
    int OcorrenciasVICMSSubstituto() const;
    int OcorrenciasICMSEfetivo() const;
    void GerarDetImpostoIPI(std::size_t i);
    void GerarDetImpostoII(std::size_t i);
    void GerarDetImpostoPIS(std::size_t i);
    void GerarDetImpostoPISST(std::size_t i);
    void GerarDetImpostoCOFINS(std::size_t i);
    void GerarDetImpostoCOFINSST(std::size_t i);
    // PIS and COFINS are one algorithm on two sets of names; so are their substitutions.
    void GerarContribuicao(const TValoresContribuicao& valores, const TNomesContribuicao& nomes);
    void GerarContribuicaoST(const TValoresContribuicao& valores, const TNomesContribuicao& nomes);
    void GerarDetImpostoISSQN(std::size_t i);
    void GerarDetImpostoICMSUFDest(std::size_t i);
    void GerarDetDevol(std::size_t i);
    void GerarDetObsItem(std::size_t i);

    // ---- Totals, transport, billing (NFeWTotais.cpp, NFeWTransporte.cpp) --------------------------
    void GerarTotal();
    void GerarTotalICMSTotal();
    void GerarTotalISSQNtot();
    void GerarTotalretTrib();
    void GerarTransp();
    void GerarTranspTransporta();
    void GerarTranspRetTransp();
    void GerarTranspVeicTransp();
    void GerarTranspReboque();
    void GerarVeiculoTransporte(const TVeiculoTransporte& veiculo, std::string_view grupo, std::string_view idGrupo,
                                int primeiroCampo);
    void GerarTranspVol();
    void GerarTranspVolLacres(std::size_t i);
    void GerarCobr();
    void GerarCobrFat();
    void GerarCobrDup();

    // ---- Payment and closing groups (NFeWPagamento.cpp, NFeWInformacoes.cpp) ------------------------
    void Gerarpag();
    void GerarpagCard(const TpagCollectionItem& pagamento);
    void GerarInfIntermed();
    void GerarInfAdic();
    void GerarInfAdicObsCont();
    void GerarInfAdicObsFisco();
    void GerarInfAdicProcRef();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarforDia();
    void GerarDeduc();
    void GerarinfRespTec();
    // One observation: the group with its escaped xCampo attribute, the field-name alerts and
    // the text. `atributo` is the attribute as written, `xCampo` the name as the model holds it.
    void GerarObservacao(const nfew::TIdsObservacao& ids, std::string_view atributo, std::string_view xCampo,
                         std::string_view xTexto);

    TNFe& FNFe;
    const TNFeWUtilitarios& FUtilitarios;
    bool FUsar_tcDe4 = true;                                  // layout 3.10 or later
    TpcnTipoCampo FormatoValor4ou2 = TpcnTipoCampo::tcDe4;    // the type of rates
    TpcnTipoCampo FormatoValor10ou4 = TpcnTipoCampo::tcDe10;  // the type of unit values
    std::string FVersao;                                      // "4.00"
    std::string FChaveNFe;
    // The generator just after "</infNFe>" in the last GerarXml, when that run can be
    // continued from there (see GerarXmlAposInfNFe).
    std::optional<TGerador::TMarca> FFimInfNFe;
};

}  // namespace zori
