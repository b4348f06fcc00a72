/*
 * Turns parameter trees into text that tests can compare line by line. describeParams fills one
 * string through params, which writes a line per parameter from kind and value and calls itself
 * for the contents of a NoxMultiParam. describeSceneParams starts at the root's children, and
 * nodes walks downward from there, handing both containers of a node to the same params. One
 * string passed by reference collects the output, and one set of visited nodes is shared by the
 * whole walk.
 */
#include "ParamDump.h"

#include "NoxParam.h"
#include "NoxSceneGraph.h"

#include <cstdio>
#include <string_view>
#include <unordered_set>

namespace noxtest {

namespace {

std::string num(float v)
{
    // Thirty-two bytes hold the longest %g result of a float, such as -3.40282e+38. Six
    // significant digits hide widening noise, so 0.1f prints as 0.1.
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

std::string vec(const Vector3f& v)
{
    return "(" + num(v.x) + " " + num(v.y) + " " + num(v.z) + ")";
}

// NoxFloatParam becomes Float. The size test keeps a name that is only Param from being cut to
// nothing, so NoxParam becomes Param.
std::string kind(const NoxParam& p)
{
    std::string_view n = p.getType()->getName();
    if (n.starts_with("Nox"))
        n.remove_prefix(3);
    if (n.ends_with("Param") && n.size() > 5)
        n.remove_suffix(5);
    return std::string(n);
}

// The first cast that succeeds decides the text, so a type deriving from another one listed must
// be tested before its base. A type that no branch matches prints as ?.
std::string value(const NoxParam& p)
{
    if (const auto* a = kCast<const NoxAngleParam>(&p))
        return num(a->getValue()) + " center=" + vec(a->getCenter()) + " normal=" + vec(a->getNormal()) +
               " start=" + vec(a->getStart()) + " end=" + vec(a->getEnd());
    if (const auto* d = kCast<const NoxDistanceParam>(&p))
        return num(d->getValue()) + " support=" + vec(d->getSupport()) + " start=" + vec(d->getStart()) +
               " end=" + vec(d->getEnd()) + " lock=" + std::to_string(d->getLockMode());
    if (const auto* v = kCast<const NoxVectorParam>(&p)) {
        std::string s = vec(v->getValue()) + " mode=" + std::to_string(v->getMode());
        for (int i = 0; i < NoxVectorParam::kNumFurtherVectors; ++i)
            s += " " + vec(v->getFurtherVector(i));
        return s;
    }
    if (const auto* e = kCast<const NoxEnumParam>(&p)) {
        std::string s = std::to_string(e->getValueAsInt()) + " [";
        for (int i = 0; i < e->getNumEnumStrings(); ++i)
            s += (i ? " \"" : "\"") + e->getEnumString(i) + "\"";
        return s + "]";
    }
    if (const auto* b = kCast<const NoxBoolParam>(&p))
        return b->getValue() ? "true" : "false";
    if (const auto* f = kCast<const NoxFloatParam>(&p))
        return num(f->getValue());
    if (const auto* i = kCast<const NoxIntParam>(&p))
        return std::to_string(i->getValue());
    if (const auto* s = kCast<const NoxStringParam>(&p))
        return "\"" + s->getValue().toUtf8() + "\"";
    if (const auto* pt = kCast<const NoxPointParam>(&p))
        return vec(pt->getValue());
    if (const auto* fa = kCast<const NoxFloatArrayParam>(&p)) {
        std::string s = "[";
        for (std::size_t i = 0; i < fa->getValue().size(); ++i)
            s += (i ? " " : "") + num(fa->getValue()[i]);
        return s + "]";
    }
    if (const auto* m = kCast<const NoxMultiParam>(&p))
        return "n=" + std::to_string(m->getNumSubParams());
    return "?";
}

void params(std::string& out, const NoxParamContainer& c, int depth)
{
    for (int i = 0; i < c.getNumParams(); ++i) {
        const NoxParam& p = *c.getParam(i);
        out += std::string(std::size_t(depth) * 2, ' ') + kind(p) + " \"" + p.getName().toUtf8() +
               "\" p=" + std::to_string(p.getProperties()) + (p.isVolatile() ? " volatile " : " ") + value(p) +
               "\n";
        // The list's own line with its n= count is already out; its entries follow one level
        // deeper.
        if (const auto* m = kCast<const NoxMultiParam>(&p))
            params(out, m->getContainer(), depth + 1);
    }
}

void nodes(std::string& out, const NoxNode& n, std::unordered_set<const NoxNode*>& seen)
{
    for (int i = 0; i < n.getNumChildren(); ++i) {
        const NoxNode* c = n.getChild(i);
        // insert reports false for a node already in the set, so a shared child is described once
        // and a cycle cannot recurse forever.
        if (!c || !seen.insert(c).second)
            continue;
        const std::string name = "\"" + c->getName().toUtf8() + "\"";
        if (c->getParamContainer().getNumParams() > 0) {
            out += name + " params:\n";
            params(out, c->getParamContainer(), 1);
        }
        if (c->getExtraDataContainer().getNumParams() > 0) {
            out += name + " extra:\n";
            params(out, c->getExtraDataContainer(), 1);
        }
        nodes(out, *c, seen);
    }
}

} // namespace

std::string describeParams(const NoxParamContainer& c, int depth)
{
    std::string out;
    params(out, c, depth);
    return out;
}

std::string describeSceneParams(const NoxSceneGraph& scene)
{
    std::string out;
    std::unordered_set<const NoxNode*> seen;
    if (const NoxRootNode* root = scene.getRoot())
        nodes(out, *root, seen);
    return out;
}

} // namespace noxtest
