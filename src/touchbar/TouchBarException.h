#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

// What a Touch Bar system call raises when it fails. The reason is optional, as it is for the system's
// own exceptions; the presenter catches these and turns them into status texts.
class TouchBarException : public std::exception {
public:
    explicit TouchBarException(std::optional<QString> reason = std::nullopt)
        : m_reason(std::move(reason)), m_what(m_reason ? m_reason->toStdString() : "Touch Bar exception")
    {
    }

    const std::optional<QString>& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::optional<QString> m_reason;
    std::string m_what;
};
