// An application error raised during start-up and other operations that the
// application reports with its message text.
#pragma once

#include <stdexcept>
#include <string>

class TXApplicationError : public std::runtime_error {
public:
    explicit TXApplicationError(const std::string& text) : std::runtime_error(text) {}
};
