// The table of native version-7 fixtures: one or more per record tag, each
// with the exact callback trace the reader must produce. Shared by the
// reader tests, the fault-injection sweep and the fuzz seed corpus.
#pragma once

#include "NativeFixtureWriter.h"
#include "RecordingFormat.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace noxtest {

struct NativeFixture {
    const char* name;
    // The records between the header and the end marker.
    std::function<void(NativeFixtureWriter&)> body;
    // Expected trace after setPath, one callback per line.
    const char* trace;
    // Binary only: the record depends on its size.
    bool binaryOnly = false;
    // Answers of the recording format, when not all true.
    std::function<void(RecordingFormat&)> setup = {};
};

const std::vector<NativeFixture>& nativeFixtures();

// Header ("MORV", version 710), the body, the end marker.
std::string buildNativeFixture(const NativeFixture& f, bool clearText);

// Parses bytes through Ilvo7Parser::parseBuffer into the format.
struct NativeParse {
    bool ok = false;
    std::string message; // empty when none
};
NativeParse parseNative(const std::string& bytes, Ilvo7Format& format, bool asNox = false);

// Reads bytes through the scene builder into a fresh stand-in scene: the
// parse's answer and the shared scene check of what was built (empty when it
// holds).
struct NativeImport {
    bool ok = false;
    std::string message;
    std::string sceneFault;
};
NativeImport importNative(std::string_view bytes, bool asNox = false);

} // namespace noxtest
