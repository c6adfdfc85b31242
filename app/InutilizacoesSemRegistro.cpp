#include "app/InutilizacoesSemRegistro.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/RegistroCupom.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/cupom/InutilizacoesGuardadas.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

bool ComRegistro(const std::vector<TFaixaRegistrada>& Faixas, const TNumeroDaSerie& Numero) {
    return std::any_of(Faixas.begin(), Faixas.end(), [&](const TFaixaRegistrada& faixa) {
        return faixa.Cobre(Numero.Modelo, Numero.Serie, Numero.Numero);
    });
}

void Registrar(TDM& DM, TFrmQuiravel& Frm, const TInutilizacaoGuardada& Guardada, const TNumeroDaSerie& Numero) {
    const bool gravado = RegistrarInutilizacaoSemCupom(DM, {.Modelo = std::to_string(Numero.Modelo),
                                                            .Serie = std::to_string(Numero.Serie),
                                                            .Numero = Numero.Numero,
                                                            .Chave = zori::OnlyNumber(Guardada.Lida.ID),
                                                            .XML = Guardada.XML});
    if (!gravado) return;
    Frm.DoSaveLog("Inutilização do número " + std::to_string(Numero.Serie) + "/" + std::to_string(Numero.Numero) +
                  " aceita pela autoridade (" + Guardada.Lida.ID + ", protocolo " + Guardada.Lida.Protocolo +
                  ") e guardada por este monitor em " + Guardada.Arquivo.string() +
                  ", sem registro no banco: registrada.");
}

}  // namespace

void RegistrarInutilizacoesSemRegistro(TDM& DM, TFrmQuiravel& Frm) {
    try {
        const std::vector<TInutilizacaoGuardada> guardadas = InutilizacoesHomologadasGuardadas(DM.NFCE);
        if (guardadas.empty()) return;
        const std::string cnpj = zori::OnlyNumber(DM.TBPadrao.FieldByName("CGC").AsString());
        const zori::TpcnTipoAmbiente ambiente = DM.NFCE.Configuracoes().WebServices().Ambiente;
        const std::vector<TFaixaRegistrada> faixas = FaixasComRegistroDeInutilizacao(DM);
        for (const TInutilizacaoGuardada& guardada : guardadas) {
            const std::optional<TNumeroDaSerie> numero = NumeroInutilizado(guardada.Lida);
            if (!numero || numero->CNPJ != cnpj || numero->Ambiente != ambiente || ComRegistro(faixas, *numero))
                continue;
            Registrar(DM, Frm, guardada, *numero);
        }
    } catch (const std::exception& e) {
        Frm.DoSaveLog(std::string("As inutilizações guardadas por este monitor não puderam ser registradas: ") +
                      e.what());
    }
}

}  // namespace quiravel
