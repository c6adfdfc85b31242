#pragma once
// The banner's longest real texts, one row per cause at least, and how a test sees a caption
// whole: the room its text takes as the label draws it (one line, or the lines it wraps to),
// and, in its pixels, no stroke of it cut at the label's edges. Used by the window's tests
// under the offscreen platform and under a real X server.
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <optional>
#include <string>
#include <vector>

#include "app/FaixaDoCiclo.h"
#include "app/UDM.h"
#include "tests/authority/server/estado/Codigos.h"

namespace quiravel::test {

struct TTextoDaFaixa {
    const char* caso;
    std::string texto;
};

// The longest text each cause puts on the banner, built by the monitor's own formatters where
// it has one, with the program folder of the package and names as long as a store's are. A
// new cause, or a longer text of one, is a row here.
inline std::vector<TTextoDaFaixa> TextosMaisLongosDaFaixa() {
    using zori::autoridade::MotivoPadrao;
    const std::string pasta = "/opt/quiravel/";
    return {
        {"Impedimento", "Não foi possível ler o arquivo " + pasta + "certstore/CurrentUser/My/loja.ini"},
        {"SemBanco", std::string(TDM::kFaixaBancoNaoAberto) + "servidor: /dados/LOJA-HOMOLOGACAO.FDB"},
        {"SemConfCaixa", "Arquivo /ConfCaixa.ini não encontrado: caixa 0"},
        {"Certificado", "Caixa 999 sem linha na tabela MSAUT: certificado não carregado"},
        {"Falha", "Falha no ciclo: Error writing data to the connection."},
        {"SemCsc", "CSC vazio no caixa 999: nenhum cupom é enviado"},
        {"EnviosRecusados 239", TDM::FaixaDosEnviosRecusados(239, MotivoPadrao(239))},
        {"EnviosRecusados 462", TDM::FaixaDosEnviosRecusados(462, MotivoPadrao(462))},
        {"EnviosRecusados 463", TDM::FaixaDosEnviosRecusados(463, MotivoPadrao(463))},
        {"EnviosRecusados 464", TDM::FaixaDosEnviosRecusados(464, MotivoPadrao(464))},
        {"EnviosRecusados 462, short reason",
         TDM::FaixaDosEnviosRecusados(462, "Rejeição: Código Identificador do CSC no QR-Code não cadastrado")},
        {"EnviosRecusados 463, short reason",
         TDM::FaixaDosEnviosRecusados(463, "Rejeição: Código Identificador do CSC no QR-Code revogado")},
        // The clock's gap in its longest words: days, or hours, minutes and seconds.
        {"RelogioDoComputador dias", FaixaDoRelogio(704, -9999LL * 24 * 3600)},
        {"RelogioDoComputador horas", FaixaDoRelogio(703, 47LL * 3600 + 59 * 60 + 59)},
        {"RelogioDoComputador sem diferença", FaixaDoRelogio(579, std::nullopt)},
        {"ArquivoRecusado", "Arquivo recusado: " + pasta + "ZORiNFeServicos.ini"},
        {"SefazNaoVerificada", std::string(TDM::kFaixaSefazNaoVerificada) + pasta + "ICPBrasil.pem"},
        {"SemSefaz", std::string(TDM::kFaixaSemSefaz)},
        {"OutroAmbiente", FaixaDosCuponsDeOutroAmbiente(9999, /*MonitorEmHomologacao=*/false)},
        {"EmHomologacao", std::string(TDM::kFaixaEmHomologacao)},
    };
}

// The rectangle the label's text takes as the label draws it: in its contents, with its
// alignment, wrapped at the words when the label wraps them.
inline QRect RetanguloDoTexto(const QLabel& label) {
    const int margem = label.margin();
    const QRect dentro = label.contentsRect().adjusted(margem, margem, -margem, -margem);
    const int quebra = label.wordWrap() ? Qt::TextWordWrap : 0;
    return label.fontMetrics().boundingRect(dentro, static_cast<int>(label.alignment()) | quebra, label.text());
}

// Whether the label, drawn, shows ink (any pixel unlike `fundo`) on the outermost rows or
// columns of its contents or beyond them, where a text cut at the edge is drawn up to it; also
// true when it shows no ink at all.
inline bool TextoCortadoNasBordas(QLabel& label, QColor fundo) {
    const QImage imagem = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect dentro = label.contentsRect();
    bool algumaTinta = false;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x) {
            if (imagem.pixelColor(x, y) == fundo) continue;
            algumaTinta = true;
            if (x <= dentro.left() || x >= dentro.right() || y <= dentro.top() || y >= dentro.bottom()) return true;
        }
    return !algumaTinta;
}

}  // namespace quiravel::test
