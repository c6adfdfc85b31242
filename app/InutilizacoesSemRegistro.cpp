/*
 * Finds number voidings this monitor saved on disk that have no record in the store's database,
 * and records them. A mark kept between runs tells the search what was already checked; each
 * candidate the search returns is compared with the store's records, and only one without a record
 * has its file opened and judged. The mark is saved last, so a run that fails midway leaves the
 * old one and the next run checks the same voidings again.
 */
#include "app/InutilizacoesSemRegistro.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/cupom/inutilizacao/MarcaDasInutilizacoes.h"
#include "platform/FileReading.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

// The records that may cover the numbers the saved voidings name, read once for them all, and
// found again by number: a record of one number (nearly all of them) by its key, a record of a
// range by going through the ranges.
class TRegistrosDosNumeros {
public:
    // Talvez must not be empty: the smallest and largest elements are dereferenced. Executar
    // checks this before building the object.
    TRegistrosDosNumeros(IRegistrosDeInutilizacao& Registros,
                         const std::vector<TInutilizacaoTalvezSemRegistro>& Talvez) {
        const auto [menor, maior] =
            std::minmax_element(Talvez.begin(), Talvez.end(),
                                [](const TInutilizacaoTalvezSemRegistro& a, const TInutilizacaoTalvezSemRegistro& b) {
                                    return a.Nome.NumeroInicial < b.Nome.NumeroInicial;
                                });
        // One query spans all candidates: for numbers 12, 40 and 95 it asks for 12 to 95. Records
        // of unrelated numbers, models or series may come too, and Do sorts them out.
        for (TFaixaRegistrada& faixa :
             Registros.FaixasRegistradas(menor->Nome.NumeroInicial, maior->Nome.NumeroInicial)) {
            if (faixa.NumeroInicial == faixa.NumeroFinal)
                numeros_.emplace(std::tuple{faixa.Modelo, faixa.Serie, faixa.NumeroInicial}, std::move(faixa));
            else
                faixas_.push_back(std::move(faixa));
        }
    }

    // The record covering the number the name names, if one does.
    const TFaixaRegistrada* Do(const TNomeDaInutilizacao& Nome) const {
        // The exact key is tried first; the ranges are walked only when it fails. The pointer
        // returned points into this object and is valid only while it lives.
        const auto numero = numeros_.find(std::tuple{Nome.Modelo, Nome.Serie, Nome.NumeroInicial});
        if (numero != numeros_.end()) return &numero->second;
        const auto faixa = std::find_if(faixas_.begin(), faixas_.end(), [&](const TFaixaRegistrada& f) {
            return f.Cobre(Nome.Modelo, Nome.Serie, Nome.NumeroInicial);
        });
        return faixa == faixas_.end() ? nullptr : &*faixa;
    }

private:
    // Keyed by model, series and number. If two records share a key, emplace keeps the first.
    std::map<std::tuple<int, int, int>, TFaixaRegistrada> numeros_;
    std::vector<TFaixaRegistrada> faixas_;
};

// One run over the saved voidings. The CNPJ and environment are read once at construction, so the
// mark and every candidate are judged against the same pair. The log is held by reference and must
// outlive the object.
class TRegistroDasGuardadas {
public:
    TRegistroDasGuardadas(zori::TZORiNFe& NFCE, IRegistrosDeInutilizacao& Registros, const TAvisoDeLeitura& Log)
        : nfce_(NFCE),
          registros_(Registros),
          cnpj_(Registros.CnpjDaLoja()),
          ambiente_(NFCE.Configuracoes().WebServices().Ambiente),
          log_(Log) {}

    void Executar() {
        // The old mark is kept unchanged beside busca.Marca, the new one being built, because
        // reporting an unreadable file needs both.
        const TMarcaDasInutilizacoes anterior = MarcaValida();
        TBuscaDeInutilizacoes busca = InutilizacoesTalvezSemRegistro(nfce_, anterior, cnpj_, log_);
        if (!busca.Talvez.empty()) {
            const TRegistrosDosNumeros registros(registros_, busca.Talvez);
            for (const TInutilizacaoTalvezSemRegistro& talvez : busca.Talvez) {
                // A number already recorded needs no file read; its record becomes one the new
                // mark relies on.
                if (const TFaixaRegistrada* faixa = registros.Do(talvez.Nome))
                    busca.Marca.ConfiarEm(faixa->Referencia());
                else
                    Assentar(talvez, anterior, busca);
            }
        }
        GravarMarca(busca.Marca);
    }

private:
    // The mark, unless the record it relies on is gone from the store.
    TMarcaDasInutilizacoes MarcaValida() {
        TMarcaDasInutilizacoes marca = LerMarcaDasInutilizacoes(nfce_, cnpj_, ambiente_, log_);
        // A mark that names no record has nothing to be checked against and is used as it is.
        if (!marca.Registro || registros_.ExisteRegistro(*marca.Registro)) return marca;
        log_("O registro de inutilização " + std::to_string(marca.Registro->Sequencial) +
             " não está mais no banco da loja: todas as inutilizações guardadas por este monitor são "
             "conferidas de novo.");
        // Starting from an empty mark makes the search go over everything again; only the list of
        // unreadable files is carried over.
        TMarcaDasInutilizacoes semMarca;
        semMarca.Ilegiveis = std::move(marca.Ilegiveis);
        return semMarca;
    }

    // A saved voiding of a number without a record: recorded when it is this store's acceptance
    // in this environment.
    void Assentar(const TInutilizacaoTalvezSemRegistro& Talvez, const TMarcaDasInutilizacoes& Anterior,
                  TBuscaDeInutilizacoes& Busca) {
        std::optional<TInutilizacaoGuardada> guardada;
        try {
            guardada = LerInutilizacaoGuardada(Talvez.Arquivo);
        } catch (const zori::EFileReadError& e) {
            // An unreadable file ends only this candidate, and the loop goes on. Other exceptions
            // leave Executar before the mark is written.
            Busca.Ilegivel(Talvez, e.what(), Anterior, log_);
            return;
        }
        if (!guardada) return;
        const std::optional<TNumeroDaSerie> numero = NumeroInutilizado(guardada->Lida);
        // The file's content decides, not its name: it must hold a voided number, of this CNPJ and
        // environment, and agree with the name that led here. Otherwise nothing is recorded.
        if (!numero || numero->CNPJ != cnpj_ || numero->Ambiente != ambiente_ || !Talvez.Nome.Nomeia(*numero)) return;
        Registrar(*guardada, *numero);
        // The records are read back even when Registrar wrote nothing, so the mark relies on what
        // the store really holds for this number, whoever wrote it.
        for (const TFaixaRegistrada& faixa : registros_.FaixasRegistradas(numero->Numero, numero->Numero))
            if (faixa.Cobre(numero->Modelo, numero->Serie, numero->Numero)) Busca.Marca.ConfiarEm(faixa.Referencia());
    }

    void Registrar(const TInutilizacaoGuardada& Guardada, const TNumeroDaSerie& Numero) {
        const bool gravado = registros_.RegistrarSemCupom({.Modelo = std::to_string(Numero.Modelo),
                                                           .Serie = std::to_string(Numero.Serie),
                                                           .Numero = Numero.Numero,
                                                           .Chave = zori::OnlyNumber(Guardada.Lida.ID),
                                                           .XML = Guardada.XML});
        // False means no record was added by this call, so the log does not claim one.
        if (!gravado) return;
        log_("Inutilização do número " + std::to_string(Numero.Serie) + "/" + std::to_string(Numero.Numero) +
             " aceita pela autoridade (" + Guardada.Lida.ID + ", protocolo " + Guardada.Lida.Protocolo +
             ") e guardada por este monitor em " + Guardada.Arquivo.string() + ", sem registro no banco: registrada.");
    }

    void GravarMarca(const TMarcaDasInutilizacoes& Marca) {
        try {
            // A failure here is only logged: the records already written stay, and the cost is
            // checking the same files again.
            GravarMarcaDasInutilizacoes(nfce_, cnpj_, ambiente_, Marca);
        } catch (const std::exception& e) {
            log_(std::string("As inutilizações guardadas conferidas neste ciclo serão conferidas de novo: ") +
                 e.what());
        }
    }

    zori::TZORiNFe& nfce_;
    IRegistrosDeInutilizacao& registros_;
    const std::string cnpj_;
    const zori::TpcnTipoAmbiente ambiente_;
    const TAvisoDeLeitura& log_;
};

}  // namespace

void RegistrarInutilizacoesSemRegistro(zori::TZORiNFe& NFCE, IRegistrosDeInutilizacao& Registros,
                                       const TAvisoDeLeitura& Log) {
    try {
        // Construction is inside the try as well, since it already asks the store for its CNPJ. A
        // standard exception from any step ends as a log line and does not reach the caller.
        TRegistroDasGuardadas(NFCE, Registros, Log).Executar();
    } catch (const std::exception& e) {
        Log(std::string("As inutilizações guardadas por este monitor não puderam ser registradas: ") + e.what());
    }
}

}  // namespace quiravel
