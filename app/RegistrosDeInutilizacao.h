#pragma once
// What the search for saved voidings without a record (app/InutilizacoesSemRegistro.h) asks of
// the store: its CNPJ and its voiding records. The monitor answers from the store's database
// (TRegistrosDeInutilizacaoDaLoja, app/RegistroCupom.h).
#include <string>
#include <vector>

#include "app/cupom/contexto/GravacoesDoCupom.h"
#include "app/cupom/inutilizacao/MarcaDasInutilizacoes.h"

namespace quiravel {

// A voiding record: its SEQUENCIAL and its range, as the store keeps it (model and series read
// as numbers).
struct TFaixaRegistrada {
    int Sequencial = 0;
    int Modelo = 0;
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;

    bool Cobre(int OutroModelo, int OutraSerie, int Numero) const {
        return Modelo == OutroModelo && Serie == OutraSerie && NumeroInicial <= Numero && Numero <= NumeroFinal;
    }
    // The record as a mark relying on it knows it again.
    TRegistroDeReferencia Referencia() const {
        return {.Sequencial = Sequencial,
                .Modelo = Modelo,
                .Serie = Serie,
                .NumeroInicial = NumeroInicial,
                .NumeroFinal = NumeroFinal};
    }
};

class IRegistrosDeInutilizacao {
public:
    virtual ~IRegistrosDeInutilizacao() = default;
    // The store's CNPJ, digits only.
    virtual std::string CnpjDaLoja() = 0;
    // The voiding records whose ranges hold a number from Inicio to Fim, of any model and series.
    virtual std::vector<TFaixaRegistrada> FaixasRegistradas(int Inicio, int Fim) = 0;
    // Whether the store still keeps the record, with the range it had.
    virtual bool ExisteRegistro(const TRegistroDeReferencia& Registro) = 0;
    // Records an accepted voiding no row's work recorded; false when a record already covers it.
    virtual bool RegistrarSemCupom(const TRegistroInutilizacao& Registro) = 0;
};

}  // namespace quiravel
