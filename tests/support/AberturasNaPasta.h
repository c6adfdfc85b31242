#pragma once
// The files opened in one folder while the observer lives, by name (Linux inotify): to show
// which files a piece of work reads, and how often; and the openings of the folder itself (a
// listing of it, or a flush of a file written in it).
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace quiravel::test {

class TAberturasNaPasta {
public:
    explicit TAberturasNaPasta(const std::filesystem::path& Pasta) : fd_(inotify_init1(IN_NONBLOCK)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, Pasta.c_str(), IN_OPEN), 0) << Pasta;
    }
    ~TAberturasNaPasta() { close(fd_); }
    TAberturasNaPasta(const TAberturasNaPasta&) = delete;
    TAberturasNaPasta& operator=(const TAberturasNaPasta&) = delete;

    // How many times each file of the folder was opened so far.
    std::map<std::string, int> Contagem() {
        alignas(inotify_event) char bloco[65536];
        for (ssize_t lidos; (lidos = read(fd_, bloco, sizeof bloco)) > 0;) {
            for (char* p = bloco; p < bloco + lidos;) {
                const auto* evento = reinterpret_cast<const inotify_event*>(p);
                if (evento->len > 0)
                    ++aberturas_[evento->name];
                else
                    ++daPasta_;
                p += sizeof(inotify_event) + evento->len;
            }
        }
        return aberturas_;
    }
    // How many times the folder itself was opened so far.
    int AberturasDaPasta() {
        Contagem();
        return daPasta_;
    }

private:
    int fd_;
    std::map<std::string, int> aberturas_;
    int daPasta_ = 0;
};

}  // namespace quiravel::test
