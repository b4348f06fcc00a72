// Runs a checking program of another project on a file we wrote; tests skip
// with a message when it is not installed.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

namespace noxtest {

inline bool haveTool(const std::string& name)
{
    const std::string cmd = "command -v " + name + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Output (stdout and stderr) of "tool args... file after..."; nullopt when
// the program could not be started.
inline std::optional<std::string> runTool(const std::string& toolAndArgs, const std::filesystem::path& file,
                                          const std::string& after = "")
{
    const std::string cmd = toolAndArgs + " " + shellQuote(file.string()) + " " + after + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return std::nullopt;
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

// The first number after "label" and a colon, as text; empty when absent.
inline std::string fieldAfter(const std::string& out, const std::string& label)
{
    std::smatch m;
    const std::regex re(std::regex_replace(label, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                        R"(\s*:\s*(-?[0-9.]+))");
    return std::regex_search(out, m, re) ? m[1].str() : std::string();
}

} // namespace noxtest
