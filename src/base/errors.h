#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pm {

// Every command that stops throws one of these; the boundary of the command (a window action,
// the command-line main) catches it and shows what() to the user. Messages are Windows-1250 text.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be opened, read, written, renamed or deleted.
class FileError final : public Error {
public:
    using Error::Error;
};

// A text that should be a decimal integer and is not: "'abc' is not a valid integer value".
class ConversionError final : public Error {
public:
    explicit ConversionError(std::string_view text);
};

// Stops a command with a message the user must see, such as "Unable to write to ...".
class UserError final : public Error {
public:
    using Error::Error;
};

// Parses a decimal integer the way the settings are read everywhere: optional blanks in front,
// an optional sign, then digits only. Anything else, or a value outside 32 bits, throws
// ConversionError naming the text.
int toInt(std::string_view text);

// As toInt, but returns fallback instead of throwing.
int toIntOr(std::string_view text, int fallback) noexcept;

}  // namespace pm
