/*
 * Sets the last-write time of a folder and of each real folder below it to one same instant,
 * `quanto` before now; files keep their own times.
 */
#include "tests/support/RecuarPastas.h"

#include <system_error>

namespace quiravel::test {

namespace fs = std::filesystem;

void RecuarPastas(const fs::path& raiz, std::chrono::seconds quanto) {
    const fs::file_time_type antes = fs::file_time_type::clock::now() - quanto;
    fs::last_write_time(raiz, antes);
    std::error_code erro;
    for (const auto& entrada : fs::recursive_directory_iterator(raiz))
        if (entrada.is_directory(erro) && !entrada.is_symlink(erro)) fs::last_write_time(entrada.path(), antes);
}

}  // namespace quiravel::test
