/*
 * Builds failure texts and raises them as exceptions unless the log hook takes charge.
 */
#include "component/GerarException.h"

#include "platform/ZORiDFeException.h"

namespace zori {

bool FazerLog(const TZORiGravarLog& OnGerarLog, const std::string& Msg) {
    // Starts false, so an absent hook or an empty message counts as unhandled.
    bool tratado = false;
    if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, tratado);
    return tratado;
}

std::string TextoGerarException(std::string_view Msg, const std::exception* E) {
    std::string texto(Msg);
    if (E != nullptr) {
        texto += "\r\n";
        texto += E->what();
    }
    return texto;
}

void GerarException(const TZORiGravarLog& OnGerarLog, std::string_view Msg, const std::exception* E) {
    const std::string texto = TextoGerarException(Msg, E);
    // Only the log line gets the prefix; the exception carries the bare text.
    if (!FazerLog(OnGerarLog, "ERRO: " + texto)) throw EZORiDFeException(texto);
}

}  // namespace zori
