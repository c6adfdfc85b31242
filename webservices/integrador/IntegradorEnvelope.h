#pragma once
// The command envelope every file handed to the fiscal integrator carries:
//
//   <Integrador><Identificador><Valor>session</Valor></Identificador>
//     <Componente Nome="component"><Metodo Nome="method">
//       [<Construtor><Parametros><Parametro><Nome/><Valor/></Parametro></Parametros></Construtor>]
//       <Parametros><Parametro><Nome>name</Nome><Valor>value</Valor></Parametro>...</Parametros>
//     </Metodo></Componente></Integrador>
//
// written piece by piece into an XML generator that the caller owns and that must outlive the
// writer. Every Nome and Valor is a mandatory field of 1 to 99 characters: an empty value is
// still written (as an empty element) and a longer one in full; each records an alert.
#include <string_view>

#include "model/ConversaoGeral.h"
#include "model/Gerador.h"
#include "model/ValorCampo.h"

namespace zori {

// The head and the tail of the envelope.
class TMetodo {
public:
    explicit TMetodo(TGerador& AGerador) : FGerador(AGerador) {}

    // Whether GerarMetodo opens and FinalizarMetodo closes the Parametros group.
    bool AdicionarParametros = true;

    // Opens Integrador, writes the Identificador group, opens Componente and Metodo (and
    // Parametros).
    void GerarMetodo(int Valor, std::string_view Componente, std::string_view Metodo);
    // Closes what GerarMetodo opened.
    void FinalizarMetodo();

private:
    TGerador& FGerador;
};

// One Parametro group.
class TParametro {
public:
    explicit TParametro(TGerador& AGerador) : FGerador(AGerador) {}

    // Valor is written by Tipo (tcStr, tcInt, tcDe2 or tcBoolStr); ParseTextoXML false writes
    // the value as it is (the caller vouches that it is valid XML content, such as CDATA).
    void GerarParametro(std::string_view Nome, const TValorCampo& Valor, TpcnTipoCampo Tipo, bool ParseTextoXML);

private:
    TGerador& FGerador;
};

// The Construtor group with its one parameter.
class TConstrutor {
public:
    explicit TConstrutor(TGerador& AGerador) : FGerador(AGerador) {}

    void GerarConstructor(std::string_view Nome, std::string_view Valor);

private:
    TGerador& FGerador;
};

}  // namespace zori
