#pragma once
// What the send cycle shows on the monitor's window. The Qt window implements it; the
// headless runner and the tests use a recording implementation.
#include <string>

namespace quiravel {

class IMonitorView {
public:
    virtual ~IMonitorView() = default;
    virtual void SetLblPendentes(const std::string& caption) = 0;   // "Cupons Pendentes: N"
    virtual void SetLblErro(const std::string& caption) = 0;        // "Cupons com Erro: N"
    virtual void SetLabel2(const std::string& caption) = 0;         // status or countdown line
    virtual void SetPanel2Caption(const std::string& caption) = 0;  // the red banner
    virtual void SetPanel2Visible(bool visible) = 0;
    virtual void SetGaugeMaxValue(int maxValue) = 0;
    virtual void SetGaugeProgress(int progress) = 0;
    // The environment the cycle sends to, as "Veldrix.ini" names it: "Ambiente: Produção" or
    // "Ambiente: Homologação".
    virtual void SetLblAmbiente(const std::string& caption) = 0;
    // Lets the window library handle pending events (repaints, the tray menu) mid-cycle.
    virtual void ProcessMessages() = 0;
};

// Keeps the last value of everything shown; used where there is no window.
class TRecordingView : public IMonitorView {
public:
    void SetLblPendentes(const std::string& caption) override { LblPendentes = caption; }
    void SetLblErro(const std::string& caption) override { LblErro = caption; }
    void SetLabel2(const std::string& caption) override { Label2 = caption; }
    void SetPanel2Caption(const std::string& caption) override { Panel2Caption = caption; }
    void SetPanel2Visible(bool visible) override { Panel2Visible = visible; }
    void SetGaugeMaxValue(int maxValue) override { GaugeMaxValue = maxValue; }
    void SetGaugeProgress(int progress) override { GaugeProgress = progress; }
    void SetLblAmbiente(const std::string& caption) override { LblAmbiente = caption; }
    void ProcessMessages() override { ++ProcessMessagesCalls; }

    std::string LblPendentes = "Cupons Pendentes: 0";
    std::string LblErro = "Cupons com Erro: 0";
    std::string Label2 = "Status do Envio";
    std::string Panel2Caption = "Rotina de Envio desativada por não ser certificado A1";
    bool Panel2Visible = false;
    int GaugeMaxValue = 100;
    int GaugeProgress = 0;
    std::string LblAmbiente;  // none until a cycle has read "Veldrix.ini"
    int ProcessMessagesCalls = 0;
};

}  // namespace quiravel
