#pragma once
// Base of every exception this project raises. Subsystems derive their own classes
// (EZORiDFeException, EZORiNFeException, database errors, ...) from it so a caller can
// catch all of them in one place; what() is the message as the user or the log sees it.
#include <stdexcept>
#include <string>

namespace zori {

class EZORiException : public std::runtime_error {
public:
    explicit EZORiException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zori
