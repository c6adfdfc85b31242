#pragma once
// What keeps this copy of the monitor from working any coupon, found in its installation
// rather than in the store or at the authority: a folder it saves into that it cannot write,
// a file it needs that cannot be read or that it may not trust. The cycle that meets one
// works nothing, logs the line, shows the banner's words and gives the single-instance lock
// up (UDM.h).
#include <string>

#include "platform/Exception.h"

namespace quiravel {

class EImpedimento : public zori::EZORiException {
public:
    // `Linha`: the log's line, naming the file or folder and the reason; `Faixa`: the banner's
    // words for the cashier, naming it too.
    EImpedimento(const std::string& Linha, std::string Faixa) : zori::EZORiException(Linha), faixa_(std::move(Faixa)) {}
    const std::string& Faixa() const { return faixa_; }

private:
    std::string faixa_;
};

}  // namespace quiravel
