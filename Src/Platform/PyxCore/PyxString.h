// 8-bit string of the core library.
#pragma once

#include <string>

class PyxString : public std::string {
public:
    using std::string::string;
    PyxString() = default;
    PyxString(std::string s) : std::string(std::move(s)) {}
    int getLength() const { return int(size()); }
};
