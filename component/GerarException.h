#pragma once
// The component-wide way to fail: the failure is first offered to the log hook, which may
// declare it handled; only an unhandled failure raises. The component base wraps these
// with its own OnGerarLog hook.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace zori {

// Receives one log line; setting Tratado declares an error line handled.
using TZORiGravarLog = std::function<void(const std::string& ALogLine, bool& Tratado)>;

// Offers Msg to the hook. Returns Tratado: false when Msg is empty, when there is no hook,
// or when the hook left it unset.
bool FazerLog(const TZORiGravarLog& OnGerarLog, const std::string& Msg);

// Msg, followed by a line break (CR LF) and the cause's message when a cause is given. An
// empty Msg with a cause gives a text that begins with the line break.
std::string TextoGerarException(std::string_view Msg, const std::exception* E);

// Logs "ERRO: " plus the text through the hook; raises EZORiDFeException with the text
// unless the hook declared it handled, in which case it returns normally.
void GerarException(const TZORiGravarLog& OnGerarLog, std::string_view Msg, const std::exception* E = nullptr);

}  // namespace zori
