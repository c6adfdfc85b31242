#pragma once
// The log text of a service's reply: one line per field, "label: value " and a line break.
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace zori {

class TLinhasDeLog {
public:
    // Appends Rotulo, ": ", Valor, one blank, CR LF.
    TLinhasDeLog& operator()(std::string_view Rotulo, std::string_view Valor) {
        FTexto.append(Rotulo).append(": ").append(Valor).append(" \r\n");
        return *this;
    }
    TLinhasDeLog& operator()(std::string_view Rotulo, int Valor) { return (*this)(Rotulo, std::to_string(Valor)); }
    const std::string& Texto() const { return FTexto; }

private:
    std::string FTexto;
};

// A moment as the logs show it, "DD/MM/YYYY hh:nn:ss"; empty for the zero moment.
inline std::string DataHoraDoLog(TDateTime d) { return d.IsEmpty() ? std::string() : d.Format("DD/MM/YYYY hh:nn:ss"); }

}  // namespace zori
