#pragma once
// The message of the exception a call raises, for tests that compare it with the exact text.
#include <exception>
#include <functional>
#include <string>

namespace zori::test {

// The message of the exception of type E (or derived) the call raises; empty when it raises
// none. Another exception goes on to the test.
template <class E = std::exception>
std::string MensagemDe(const std::function<void()>& chamada) {
    try {
        chamada();
    } catch (const E& e) {
        return e.what();
    }
    return {};
}

}  // namespace zori::test
