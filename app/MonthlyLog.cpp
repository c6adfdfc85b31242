#include "app/MonthlyLog.h"

#include <stdexcept>
#include <string>

#include "app/PermissoesDaInstalacao.h"
#include "platform/Charset.h"
#include "platform/PrivateFiles.h"

namespace quiravel {
namespace {

// Every line break of the message (CR LF, LF or CR) becomes CR LF.
std::string WithWindowsLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::filesystem::path TMonthlyLog::FileFor(zori::TDateTime when) const {
    return folder_ / ("Quiravel_" + when.Format("MMYYYY") + ".LOG");
}

void TMonthlyLog::Append(std::string_view message, zori::TDateTime when) const {
    const std::string line = when.Format("DD/MM/YYYY HH:mm:ss") + " - " + WithWindowsLineEnds(message) + "\r\n";
    const std::string bytes = zori::Utf8ToWindows1252(line);
    const std::filesystem::path file = FileFor(when);
    // One write of the whole entry in append mode keeps concurrent entries from interleaving;
    // the log names coupons and reasons, so only the owner may read a new one, or, in the
    // program folder of a group, the group whose members all run the monitor.
    std::error_code error;
    if (!zori::AppendToPrivateFile(file, bytes, error, GrupoDaPastaDoPrograma(folder_)))
        throw std::runtime_error("Não foi possível gravar o log " + file.string() + ": " + error.message());
}

}  // namespace quiravel
