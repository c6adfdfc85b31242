#pragma once
// Puts the process in a time zone for one test: TZ is set to the zone given and, when asked,
// the process-wide zone setting of the documents goes back to its default (the computer's
// zone). Both are restored when the guard goes out of scope.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/TimeZoneConf.h"

namespace quiravel::test {

class ProcessoNoFuso {
public:
    enum class Configuracao { Manter, Padrao };

    explicit ProcessoNoFuso(const char* zona, Configuracao configuracao = Configuracao::Manter)
        : configuracao_(zori::TimeZoneConfProcesso()) {
        if (const char* atual = std::getenv("TZ")) anterior_ = atual;
        setenv("TZ", zona, 1);
        tzset();
        if (configuracao == Configuracao::Padrao) zori::TimeZoneConfProcesso() = zori::TTimeZoneConf{};
    }
    ~ProcessoNoFuso() {
        zori::TimeZoneConfProcesso() = configuracao_;
        if (anterior_)
            setenv("TZ", anterior_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ProcessoNoFuso(const ProcessoNoFuso&) = delete;
    ProcessoNoFuso& operator=(const ProcessoNoFuso&) = delete;

private:
    std::optional<std::string> anterior_;
    zori::TTimeZoneConf configuracao_;
};

}  // namespace quiravel::test
