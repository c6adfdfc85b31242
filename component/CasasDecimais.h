#pragma once
// TCasasDecimais: how a document report writes quantities, unit values and rates: a
// number of decimal places for each, or a number mask for each (FormatFloat.h).
#include <string>

#include "model/ConversaoGeral.h"

namespace zori {

class TCasasDecimais {
public:
    TDetFormato Formato = TDetFormato::tdetInteger;
    std::string MaskqCom = ",0.00";
    std::string MaskvUnCom = ",0.00";
    std::string MaskAliquota = ",0.00";

    // Decimal places; a value set outside its range is clamped into it.
    int qCom() const { return FqCom; }  // 0 to 4
    void SetqCom(int Value);
    int vUnCom() const { return FvUnCom; }  // 0 to 10
    void SetvUnCom(int Value);
    int Aliquota() const { return FAliquota; }  // 0 to 4
    void SetAliquota(int Value);

    // The mask for n decimals: "0" for none, else ",0." and n zeros.
    static std::string MascaraDeCasas(int Casas);

private:
    int FqCom = 2;
    int FvUnCom = 2;
    int FAliquota = 2;
};

// Where and how a report draws an expanded logo; the unit is the concrete report's.
struct TExpandeLogoMarcaConfig {
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

}  // namespace zori
