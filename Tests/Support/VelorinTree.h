// A strict reader of the Velorin renderer's text scene for tests: it parses a
// whole file into a tree of keys, and fails on anything the format's line
// rules do not allow.
//
// Lines (each ended by "\n", blanks before the key allowed):
//   KEY {            opens a block
//   }                closes it
//   KEY "text"       a quoted value: \\ and \" escapes, no control character
//   KEY text         any other value: the rest of the line, not empty
// KEY is 2 to 4 letters and digits. After "AdUV k" comes one line of 2k
// comma-separated numbers, kept as the node's second value. Braces balance
// and the file ends at the top level.
#pragma once

#include <string>
#include <vector>

namespace noxtest {

struct VelorinNode {
    std::string key;
    bool block = false;
    // A leaf's value, unquoted; AdUV has its count, then its list.
    std::vector<std::string> values;
    std::vector<VelorinNode> children;
    int line = 0;

    const std::string& value() const;
    // The first child with that key, or null.
    const VelorinNode* child(const std::string& key) const;
    std::vector<const VelorinNode*> all(const std::string& key) const;
    // The value as comma-separated numbers; false when one does not parse.
    bool numbers(std::vector<double>& out, std::size_t index = 0) const;
};

struct VelorinParse {
    bool ok = false;
    std::string error;  // "line N: what"
    VelorinNode root;   // key "", block true: the top-level entries
};

VelorinParse parseVelorin(const std::string& text);

// The tree as indented text, one entry a line (values as written back
// quoted when they were quoted): a readable form for failure messages.
std::string dumpVelorin(const VelorinNode& node, int maxLines = 200);

} // namespace noxtest
