// Transport (transp: freight mode, carrier, retained ICMS, vehicle, trailers, volumes and
// seals) and billing (cobr: invoice and instalments).
#include "model/ConversaoTransportePagamento.h"
#include "model/NFeW.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

constexpr std::string_view cDescUF = "Sigla da UF";
// Used for the field and for its alert, so both carry the same wording.
constexpr std::string_view cDescMunicipioFG = "Código do Município FG";

// Text made only of spaces counts as empty, so a padded but blank field does not open a group by
// itself.
bool Vazio(std::string_view texto) { return Trim(texto).empty(); }

// Id('X', 19) gives "X19". The number is not zero-padded, so a field below 10 would give "X5" and
// not the "X05" form used in the literal IDs.
std::string Id(char letra, int numero) { return std::string(1, letra) + std::to_string(numero); }

}  // namespace

// The group and modFrete are written for every document; each helper decides for itself whether it
// has anything to add. The calls follow the layout order, with vagao and balsa between the
// trailers and the volumes.
void TNFeW::GerarTransp() {
    const TTransp& transp = FNFe.Transp;
    Gerador.wGrupo("transp", "X01");
    Gerador.wCampo(T::tcStr, "X02", "modFrete", 1, 1, 1, modFreteToStr(transp.modFrete), "Modalidade do Frete");
    GerarTranspTransporta();
    GerarTranspRetTransp();
    GerarTranspVeicTransp();
    GerarTranspReboque();
    Gerador.wCampo(T::tcStr, "X25a", "vagao", 1, 20, 0, transp.vagao, "Identificação do vagão");
    Gerador.wCampo(T::tcStr, "X25b", "balsa", 1, 20, 0, transp.balsa, "Identificação da balsa");
    GerarTranspVol();
    Gerador.wGrupo("/transp");
}

void TNFeW::GerarTranspTransporta() {
    const TTransporta& t = FNFe.Transp.Transporta;
    // One filled field out of the six is enough to write the carrier, and the fields inside are
    // then optional.
    if (Vazio(t.CNPJCPF) && Vazio(t.xNome) && Vazio(t.IE) && Vazio(t.xEnder) && Vazio(t.xMun) && Vazio(t.UF)) return;
    Gerador.wGrupo("transporta", "X03");
    // Skipped when blank, since a carrier may be given by name or address alone. X04 and X05 are
    // the IDs for the CNPJ and the CPF form.
    if (!Vazio(t.CNPJCPF)) Gerador.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
    Gerador.wCampo(T::tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou Nome");
    // "ISENTO" is a legal value in place of a number and has to bypass OnlyNumber, which would
    // strip it to nothing. Other values lose their punctuation: "123.456" is written as "123456".
    const bool isento = Trim(t.IE) == "ISENTO";
    Gerador.wCampo(T::tcStr, "X07", "IE", 2, 14, 0, isento ? t.IE : OnlyNumber(t.IE), "Inscrição Estadual");
    // Runs only with the option switched on, and the exempt word and an empty IE are not checked.
    // The state is passed too, because the check-digit rules of an IE differ from state to state.
    if (!isento && Opcoes.ValidarInscricoes && !t.IE.empty() && !FUtilitarios.ValidarIE(t.IE, t.UF))
        AlertaCampo("X07", "IE", "Inscrição Estadual");
    Gerador.wCampo(T::tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
    Gerador.wCampo(T::tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município");
    if (!Vazio(t.UF)) {
        Gerador.wCampo(T::tcStr, "X10", "UF", 1, 2, 0, t.UF, cDescUF);
        // A rejected state only raises an alert; the field has already been written and stays in
        // the XML.
        if (!FUtilitarios.ValidarUF(t.UF)) AlertaCampo("X10", "UF", cDescUF);
    }
    Gerador.wGrupo("/transporta");
}

void TNFeW::GerarTranspRetTransp() {
    const TretTransp& r = FNFe.Transp.retTransp;
    // Any one of the six fields opens the group, but inside it all six are required. With only
    // vServ filled, CFOP is still passed as empty text and cMunFG as "0" against a length of 7.
    if (!(r.vServ > 0 || r.vBCRet > 0 || r.pICMSRet > 0 || r.vICMSRet > 0 || !Vazio(r.CFOP) || r.cMunFG > 0)) return;
    Gerador.wGrupo("retTransp", "X11");
    Gerador.wCampo(T::tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
                   "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    Gerador.wCampo(T::tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
    Gerador.wCampo(T::tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
    Gerador.wCampo(T::tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
    // Punctuation is removed first so that a value such as "5.353" fits the exact length of 4.
    Gerador.wCampo(T::tcEsp, "X16", "CFOP", 4, 4, 1, OnlyNumber(r.CFOP), "CFOP");
    Gerador.wCampo(T::tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), cDescMunicipioFG);
    if (!FUtilitarios.ValidarMunicipio(r.cMunFG)) AlertaCampo("X17", "cMunFG", cDescMunicipioFG);
    Gerador.wGrupo("/retTransp");
}

// The vehicle and each trailer hold the same three fields under their own IDs.
void TNFeW::GerarVeiculoTransporte(const TVeiculoTransporte& veiculo, std::string_view grupo, std::string_view idGrupo,
                                   int primeiroCampo) {
    Gerador.wGrupo(grupo, idGrupo);
    // The three IDs are consecutive from primeiroCampo: 19 gives X19, X20 and X21 for the vehicle,
    // 23 gives X23, X24 and X25 for a trailer.
    Gerador.wCampo(T::tcStr, Id('X', primeiroCampo), "placa", 6, 7, 1, veiculo.placa, "Placa do Veículo");
    const std::string idUF = Id('X', primeiroCampo + 1);
    Gerador.wCampo(T::tcStr, idUF, "UF", 2, 2, 0, veiculo.UF, cDescUF);
    // The state is optional here, so an empty one is not checked.
    if (!veiculo.UF.empty() && !FUtilitarios.ValidarUF(veiculo.UF)) AlertaCampo(idUF, "UF", cDescUF);
    Gerador.wCampo(T::tcStr, Id('X', primeiroCampo + 2), "RNTC", 1, 20, 0, veiculo.RNTC,
                   "Registro Nacional de Transportador de Carga (ANTT)");
    Gerador.wGrupo("/" + std::string(grupo));
}

void TNFeW::GerarTranspVeicTransp() {
    const TveicTransp& veiculo = FNFe.Transp.veicTransp;
    // A vehicle with all three fields blank is left out. Trailers have no such test: each item in
    // their collection is written.
    if (Vazio(veiculo.placa) && Vazio(veiculo.UF) && Vazio(veiculo.RNTC)) return;
    GerarVeiculoTransporte(veiculo, "veicTransp", "X18", 19);
}

void TNFeW::GerarTranspReboque() {
    const TreboqueCollection& reboques = FNFe.Transp.Reboque;
    // The count is checked against 5 for the alert only; the loop still writes every trailer in
    // the collection.
    AlertaOcorrencias("X22", "reboque", "Reboque", reboques.Count(), 5);
    for (const TreboqueCollectionItem& reboque : reboques) GerarVeiculoTransporte(reboque, "reboque", "X22", 23);
}

void TNFeW::GerarTranspVol() {
    const TVolCollection& volumes = FNFe.Transp.Vol;
    // Goes by index because GerarTranspVolLacres finds the seals of a volume through its position
    // in the collection.
    for (std::size_t i = 0; i < volumes.Count(); ++i) {
        const TVolCollectionItem& vol = volumes[i];
        Gerador.wGrupo("vol", "X26");
        Gerador.wCampo(T::tcInt, "X27", "qVol", 1, 15, 1, vol.qVol, "Quantidade de volumes transportados");
        Gerador.wCampo(T::tcStr, "X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados");
        Gerador.wCampo(T::tcStr, "X29", "marca", 1, 60, 0, vol.marca, "Marca dos volumes transportados");
        Gerador.wCampo(T::tcStr, "X30", "nVol", 1, 60, 0, vol.nVol, "Numeração dos volumes transportados");
        // Weights use the three-decimal type, so they are kept to the gram.
        Gerador.wCampo(T::tcDe3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)");
        Gerador.wCampo(T::tcDe3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)");
        GerarTranspVolLacres(i);
        Gerador.wGrupo("/vol");
    }
}

// The index must be below Vol.Count(). Each seal gets a lacres group of its own, and a volume
// without seals adds nothing.
void TNFeW::GerarTranspVolLacres(std::size_t i) {
    for (const TLacresCollectionItem& lacre : FNFe.Transp.Vol[i].Lacres) {
        Gerador.wGrupo("lacres", "X33");
        Gerador.wCampo(T::tcStr, "X34", "nLacre", 1, 60, 1, lacre.nLacre, "Número dos Lacres");
        Gerador.wGrupo("/lacres");
    }
}

void TNFeW::GerarCobr() {
    const TCobr& cobr = FNFe.Cobr;
    const TFat& fat = cobr.Fat;
    // The invoice part of this test repeats the one in GerarCobrFat; change both together, or an
    // empty cobr could be written or a filled invoice dropped. With no invoice data and two
    // instalments, cobr holds just the two dup groups.
    if (Vazio(fat.nFat) && !(fat.vOrig > 0 || fat.vDesc > 0 || fat.vLiq > 0) && cobr.Dup.Count() == 0) return;
    Gerador.wGrupo("cobr", "Y01");
    GerarCobrFat();
    GerarCobrDup();
    Gerador.wGrupo("/cobr");
}

void TNFeW::GerarCobrFat() {
    const TFat& fat = FNFe.Cobr.Fat;
    if (Vazio(fat.nFat) && !(fat.vOrig > 0 || fat.vDesc > 0 || fat.vLiq > 0)) return;
    // Both the option and layout 4.0 are needed to make the four fields required; otherwise they
    // are all optional.
    const int ocorrencia = Opcoes.CamposFatObrigatorios && Desde(4.0) ? 1 : 0;
    Gerador.wGrupo("fat", "Y02");
    Gerador.wCampo(T::tcStr, "Y03", "nFat", 1, 60, ocorrencia, fat.nFat, "Número da fatura");
    Gerador.wCampo(T::tcDe2, "Y04", "vOrig", 1, 15, ocorrencia, fat.vOrig, "Valor Original da Fatura");
    Gerador.wCampo(T::tcDe2, "Y05", "vDesc", 1, 15, ocorrencia, fat.vDesc, "Valor do desconto");
    Gerador.wCampo(T::tcDe2, "Y06", "vLiq", 1, 15, ocorrencia, fat.vLiq, "Valor Líquido da Fatura");
    Gerador.wGrupo("/fat");
}

void TNFeW::GerarCobrDup() {
    const TDupCollection& duplicatas = FNFe.Cobr.Dup;
    // Governs number and due date only; the amount vDup is required in every version.
    const int ocorrencia = Desde(4.0) ? 1 : 0;
    for (const TDupCollectionItem& dup : duplicatas) {
        Gerador.wGrupo("dup", "Y07");
        Gerador.wCampo(T::tcStr, "Y08", "nDup", 1, 60, ocorrencia, dup.nDup, "Número da duplicata");
        Gerador.wCampo(T::tcDat, "Y09", "dVenc", 10, 10, ocorrencia, dup.dVenc, "Data de vencimento");
        Gerador.wCampo(T::tcDe2, "Y10", "vDup", 1, 15, 1, dup.vDup, "Valor da duplicata");
        Gerador.wGrupo("/dup");
    }
    // Checked after the loop and without cutting the output: with 121 instalments, all 121 are
    // written.
    AlertaOcorrencias("Y07", "dup", "Numero do item", duplicatas.Count(), 120);
}

}  // namespace zori
