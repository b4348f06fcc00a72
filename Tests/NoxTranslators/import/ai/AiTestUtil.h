// What the Illustrator reader sends, for its tests.
#pragma once

#include "import/ai/IllustratorFormat.h"
#include "import/ai/IllustratorParser.h"

#include <string>
#include <vector>

namespace aitest {

struct Curve {
    std::vector<float> points; // x, y, z
    std::vector<int> starts;
    std::vector<int> kinds;
    bool closed = false;
};

struct RecordingIllustrator : IllustratorFormat {
    std::vector<Curve> curves;
    bool bezierCurve(int n, float* xyz, int numStarts, int* starts, int* kinds, bool closed) override
    {
        curves.push_back({std::vector<float>(xyz, xyz + 3 * n), std::vector<int>(starts, starts + numStarts),
                          std::vector<int>(kinds, kinds + numStarts), closed});
        return true;
    }
};

// The file's text after a minimal prolog and setup.
inline std::string eps(const std::string& body)
{
    return "%!PS-Adobe-3.0\n%%BeginProlog\n/m {moveto} def\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n" + body;
}

struct Read {
    bool ok;
    std::string message;
    std::vector<Curve> curves;
};

inline Read readText(const std::string& text)
{
    RecordingIllustrator rec;
    IllustratorParser parser(rec);
    Read r;
    r.ok = parser.parseBuffer(text.data(), text.size());
    r.message = parser.getErrorMessage() ? parser.getErrorMessage() : "";
    r.curves = rec.curves;
    return r;
}

} // namespace aitest
