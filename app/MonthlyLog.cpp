#include "app/MonthlyLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/Charset.h"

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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { if (fd_ >= 0) close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::filesystem::path TMonthlyLog::FileFor(zori::TDateTime when) const {
    return folder_ / ("Quiravel_" + when.Format("MMYYYY") + ".LOG");
}

void TMonthlyLog::Append(std::string_view message, zori::TDateTime when) const {
    const std::string line = when.Format("DD/MM/YYYY HH:mm:ss") + " - " +
                             WithWindowsLineEnds(message) + "\r\n";
    const std::string bytes = zori::Utf8ToWindows1252(line);
    const std::filesystem::path file = FileFor(when);
    // One write of the whole entry in append mode keeps concurrent entries from interleaving.
    FileDescriptor fd(open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (fd.Get() < 0)
        throw std::runtime_error("Não foi possível abrir o log " + file.string() + ": " + std::strerror(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd.Get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Não foi possível gravar o log " + file.string() + ": " + std::strerror(errno));
        }
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace quiravel
