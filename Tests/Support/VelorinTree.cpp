#include "VelorinTree.h"

#include <charconv>
#include <cstdlib>

namespace noxtest {

namespace {

bool isKeyChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The quoted text at s (which starts with '"') up to the end of the line;
// false when it is not one complete quoted value.
bool unquote(const std::string& s, std::string& out, std::string& why)
{
    out.clear();
    std::size_t i = 1;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            why = "control character in a quoted value";
            return false;
        }
        if (c == '"')
            break;
        if (c == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                why = "unknown escape in a quoted value";
                return false;
            }
            out += s[++i];
            continue;
        }
        out += c;
    }
    if (i >= s.size()) {
        why = "unterminated quoted value";
        return false;
    }
    if (i + 1 != s.size()) {
        why = "text after a quoted value";
        return false;
    }
    return true;
}

} // namespace

const std::string& VelorinNode::value() const
{
    static const std::string kNone;
    return values.empty() ? kNone : values.front();
}

const VelorinNode* VelorinNode::child(const std::string& k) const
{
    for (const VelorinNode& c : children)
        if (c.key == k)
            return &c;
    return nullptr;
}

std::vector<const VelorinNode*> VelorinNode::all(const std::string& k) const
{
    std::vector<const VelorinNode*> r;
    for (const VelorinNode& c : children)
        if (c.key == k)
            r.push_back(&c);
    return r;
}

bool VelorinNode::numbers(std::vector<double>& out, std::size_t index) const
{
    out.clear();
    if (index >= values.size())
        return false;
    const std::string& v = values[index];
    std::size_t at = 0;
    while (at <= v.size()) {
        std::size_t end = v.find(',', at);
        if (end == std::string::npos)
            end = v.size();
        std::size_t from = at;
        while (from < end && v[from] == ' ')
            ++from;
        double d = 0;
        const auto r = std::from_chars(v.data() + from, v.data() + end, d);
        if (r.ec != std::errc() || r.ptr != v.data() + end)
            return false;
        out.push_back(d);
        at = end + 1;
    }
    return true;
}

VelorinParse parseVelorin(const std::string& text)
{
    VelorinParse r;
    r.root.block = true;
    std::vector<VelorinNode*> open{&r.root};
    VelorinNode* pendingList = nullptr;  // an AdUV waiting for its line
    std::size_t pendingCount = 0;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        r.ok = false;
        r.error = "line " + std::to_string(lineNo) + ": " + why;
        return r;
    };
    if (!text.empty() && text.back() != '\n') {
        lineNo = 1;
        for (char c : text)
            lineNo += c == '\n';
        return fail("last line without its line feed");
    }
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t eol = text.find('\n', at);
        std::string line = text.substr(at, eol - at);
        at = eol + 1;
        ++lineNo;
        if (pendingList) {
            std::vector<double> nums;
            pendingList->values.push_back(line);
            if (!pendingList->numbers(nums, 1) || nums.size() != 2 * pendingCount)
                return fail("AdUV list does not hold " + std::to_string(2 * pendingCount) + " numbers");
            pendingList = nullptr;
            continue;
        }
        std::size_t k = 0;
        while (k < line.size() && line[k] == ' ')
            ++k;
        if (line.compare(k, std::string::npos, "}") == 0) {
            if (open.size() == 1)
                return fail("'}' without an open block");
            open.pop_back();
            continue;
        }
        const std::size_t keyStart = k;
        while (k < line.size() && isKeyChar(line[k]))
            ++k;
        const std::string key = line.substr(keyStart, k - keyStart);
        if (key.size() < 2 || key.size() > 4)
            return fail("bad key '" + key + "' in: " + line);
        if (k >= line.size() || line[k] != ' ' || k + 1 >= line.size())
            return fail("key without a value: " + line);
        const std::string rest = line.substr(k + 1);
        VelorinNode node;
        node.key = key;
        node.line = lineNo;
        if (rest == "{") {
            node.block = true;
            open.back()->children.push_back(std::move(node));
            open.push_back(&open.back()->children.back());
            continue;
        }
        if (rest[0] == '"') {
            std::string value, why;
            if (!unquote(rest, value, why))
                return fail(why + ": " + line);
            node.values.push_back(value);
        } else {
            if (rest.find('"') != std::string::npos || rest.find('{') != std::string::npos ||
                rest.find('}') != std::string::npos || rest[0] == ' ')
                return fail("stray quote or brace in a value: " + line);
            node.values.push_back(rest);
        }
        open.back()->children.push_back(std::move(node));
        if (key == "AdUV") {
            VelorinNode& added = open.back()->children.back();
            char* end = nullptr;
            const long n = std::strtol(added.value().c_str(), &end, 10);
            if (*end != '\0' || n <= 0)
                return fail("AdUV count: " + line);
            pendingList = &added;
            pendingCount = std::size_t(n);
        }
    }
    if (pendingList)
        return fail("AdUV without its list");
    if (open.size() != 1)
        return fail(std::to_string(open.size() - 1) + " blocks left open");
    r.ok = true;
    return r;
}

namespace {

void dump(const VelorinNode& n, int depth, std::string& out, int& budget)
{
    for (const VelorinNode& c : n.children) {
        if (budget-- <= 0)
            return;
        out += std::string(std::size_t(2 * depth), ' ') + c.key;
        for (const std::string& v : c.values)
            out += " " + v;
        out += c.block ? " {\n" : "\n";
        if (c.block)
            dump(c, depth + 1, out, budget);
    }
}

} // namespace

std::string dumpVelorin(const VelorinNode& node, int maxLines)
{
    std::string out;
    dump(node, 0, out, maxLines);
    return out;
}

} // namespace noxtest
