// The header variables of R13 to R2000 drawings: one list of every variable
// in file order with its code and the releases that carry it. The decoder
// walks it to reach the few values it needs (the units, the table and space
// handles); the writer walks it to write a complete header, so the two
// cannot disagree about the layout.
#pragma once

#include "DwgBits.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dwg {

enum class HeaderCode : std::uint8_t {
    kB,
    kBS,
    kBL,
    kBD,
    kRC,
    k2RD,
    k3BD,
    kTV,
    kH,
    kCMC,
    // A handle present only when the variable before it (CEPSNTYPE) is 3.
    kHIfPlotStyleByHandle,
};

enum : std::uint8_t {
    kInR13R14 = 1,
    kInR2000 = 2,
    kInAll = 3,
};

struct HeaderVar {
    const char* name;
    HeaderCode code;
    std::uint8_t releases;
    double value; // the value a new drawing gets (a number, or the x of a point)
};

// The list, in file order.
const HeaderVar* headerVars(std::size_t& count);

// What the decoder keeps of the header.
struct HeaderValues {
    int insUnits = 0;
    std::uint64_t blockControl = 0, layerControl = 0;
    std::uint64_t modelSpace = 0, paperSpace = 0;
    std::uint64_t handSeed = 0;
    Point3 extMin, extMax; // model space extents
};

// Reads the variables of the release from the section's bits; false when
// the bits end before the list does.
bool readHeaderVars(BitReader& bits, bool r2000, HeaderValues& out);

// What the writer supplies: handles by variable name (0 when absent) and
// numbers that differ from the list's defaults.
class HeaderSource {
public:
    virtual ~HeaderSource() = default;
    virtual std::uint64_t handle(std::string_view name) const = 0;
    // True with the value when the writer sets this variable.
    virtual bool number(std::string_view name, double& value) const = 0;
    virtual bool point(std::string_view name, Point3& value) const = 0;
    virtual std::string text(std::string_view name) const = 0;
};

// Writes the R13/R14 list (the writer's release).
void writeHeaderVars(BitWriter& bits, const HeaderSource& source);

} // namespace dwg
