// Exports for the renderer-scene tests, and the check every file we write
// must pass: it parses with the strict reader, its structure is the
// format's, every index points inside its block, and its scene tree is the
// one the scene graph gives.
#pragma once

#include "TestPaths.h"
#include "VelorinTree.h"

#include "export/velorin/NoxToVelorinTranslator.h"
#include "native_export/NoxWriteAction.h"

#include "NoxGeom.h"
#include "NoxNode.h"
#include "NoxSceneGraph.h"
#include "NoxShape.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velotest {

namespace fs = std::filesystem;
using noxtest::VelorinNode;

// Exports scene to file with a new writer through the traversal; true when
// the walk and the file both succeeded.
inline bool exportScene(NoxSceneGraph& scene, const fs::path& file,
                        const std::function<void(NoxToVelorinTranslator&)>& setup = {},
                        const std::function<void(NoxWriteAction&)>& options = {})
{
    // The writer is declared before the action that is given its address, so it is destroyed after
    // it. The setup hook runs before the file is opened, so whatever it sets on the writer is in
    // place before the first byte is written.
    NoxToVelorinTranslator w;
    if (setup)
        setup(w);
    if (!w.openFile(file.string().c_str(), nullptr, nullptr, "wb", true))
        return false;
    NoxWriteAction action;
    action.setSceneGraph(&scene);
    action.setTranslator(&w);
    if (options)
        options(action);
    PyxString path(file.string());
    const bool walked = action.apply(path);
    // The file is finished first and the walk's result tested second. With the operands the other
    // way round, a failed walk would skip finishFile() through short-circuiting.
    return w.finishFile() && walked;
}

// What a file holds, read from its tree.
struct Summary {
    std::string error;        // the first fault found, empty when none
    std::string tree;         // the scene tree: one entry a line, see expectedTree
    // Raised once an object's wrapper blocks have been matched, before its geometry is checked.
    int objects = 0;
    int polygons = 0;         // of meshes and bare polygon sets
    // Edges inside Lays blocks only; those of bare polygon sets are checked but not counted.
    int polylineEdges = 0;
    std::vector<std::string> shaders;  // "mash" names in order
};

namespace detail {

inline bool ints(const VelorinNode& n, std::vector<long>& out)
{
    std::vector<double> d;
    if (!n.numbers(d))
        return false;
    out.clear();
    for (double v : d) {
        if (v != double(long(v)))
            return false;
        out.push_back(long(v));
    }
    return true;
}

// Walks the parsed tree and writes its findings into the Summary it refers to, which must outlive
// it. The order of calls matters: object() fills objectNames and summarise() fills the shader
// list, and treeEntries() looks names up in both, so the scene tree has to come last.
struct Checker {
    Summary& s;
    std::set<std::string> objectNames;

    // The result is false in every case, so a check can record its fault and leave in one
    // statement. Only the first message is kept, which lets an outer check call this again after
    // an inner one failed without hiding the more exact message.
    bool fail(const VelorinNode& n, const std::string& why)
    {
        if (s.error.empty())
            s.error = "line " + std::to_string(n.line) + " (" + n.key + "): " + why;
        return false;
    }

    // The children must be exactly these keys in this order. The count is compared first, which
    // keeps the loop inside the list and lets callers index children directly once this has
    // returned true.
    bool expectKeys(const VelorinNode& n, const std::vector<std::string>& keys)
    {
        if (n.children.size() != keys.size())
            return fail(n, "holds " + std::to_string(n.children.size()) + " entries, expected " +
                               std::to_string(keys.size()));
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (n.children[i].key != keys[i])
                return fail(n.children[i], "expected " + keys[i]);
        return true;
    }

    // VerD or VerS entries; the AdUV count of each (0 without).
    bool vertices(const VelorinNode& vrts, const char* kind, std::vector<int>& uvCounts)
    {
        // One count is added per point, so the callers also take the size of this list as the
        // number of points.
        uvCounts.clear();
        for (const VelorinNode& v : vrts.children) {
            if (v.key != kind || !v.block)
                return fail(v, std::string("expected ") + kind);
            const VelorinNode* posn = v.child("Posn");
            std::vector<double> xyz;
            if (!posn || !posn->numbers(xyz) || xyz.size() != 3)
                return fail(v, "Posn of three numbers");
            const VelorinNode* flag = v.child("Flag");
            if (!flag || flag->value() != "0")
                return fail(v, "Flag 0");
            // AdUV is optional and changes the number of entries allowed: three with it, two
            // without. As the entries are looked up by key, their order within the point is not
            // checked.
            const VelorinNode* uv = v.child("AdUV");
            uvCounts.push_back(uv ? std::stoi(uv->value()) : 0);
            if (v.children.size() != (uv ? 3u : 2u))
                return fail(v, "unexpected entries");
        }
        return true;
    }

    // Checks one mesh with a single cursor, i, that moves over the blocks in their fixed order:
    // the optional subdivision keys, the optional UV box, Vrts, the optional Edgs, then Pgns. A
    // block out of its place is met where another is expected and fails there.
    bool mesh(const VelorinNode& m)
    {
        std::size_t i = 0;
        const auto& c = m.children;
        // Tests the bound before the entry, so it can be asked again right after ++i even when the
        // mesh has ended.
        auto leaf = [&](const char* key) { return i < c.size() && c[i].key == key && !c[i].block; };
        if (leaf("subt")) {
            // Each comma steps to the next entry and then tests it. When all three keys are there,
            // i stands on the last of them, and the increment below moves past it.
            if (c[i].value() != "1667331181" || !(++i, leaf("subl")) || !(++i, leaf("subm")))
                return fail(m, "subdivision keys");
            ++i;
        }
        if (leaf("UVMo")) {
            std::vector<double> lo, hi;
            // The tests run from left to right, so both corners are known to hold two numbers
            // before they are compared. A box of no width or height passes, since only a minimum
            // above its maximum is refused.
            if (c[i].value() != "3" || !(++i, leaf("USMn")) || !c[i].numbers(lo) || lo.size() != 2 ||
                !(++i, leaf("USMx")) || !c[i].numbers(hi) || hi.size() != 2 || lo[0] > hi[0] || lo[1] > hi[1])
                return fail(m, "UV box");
            ++i;
        }
        if (i >= c.size() || c[i].key != "Vrts")
            return fail(m, "Vrts");
        std::vector<int> uvCounts;
        if (!vertices(c[i++], "VerD", uvCounts))
            return false;
        const long nv = long(uvCounts.size());
        // Holds each edge with its smaller point first, the form in which the polygon check below
        // looks edges up.
        std::set<std::pair<long, long>> edges;
        if (i < c.size() && c[i].key == "Edgs") {
            const auto& e = c[i++].children;
            // Edge and Flag entries alternate, and an even count makes e[k + 1] valid throughout
            // the loop.
            if (e.size() % 2)
                return fail(m, "Edge without Flag");
            // Lies below every valid pair, so the first edge passes the order test. The order is
            // strict: (0,1), (0,2), (1,2) passes, while a second (0,2) fails as a duplicate.
            std::pair<long, long> previous{-1, -1};
            for (std::size_t k = 0; k < e.size(); k += 2) {
                std::vector<long> ab;
                // With a not negative, a below b and b below the point count, both ends are inside
                // the points.
                if (e[k].key != "Edge" || !ints(e[k], ab) || ab.size() != 2 || ab[0] < 0 || ab[0] >= ab[1] ||
                    ab[1] >= nv)
                    return fail(e[k], "Edge a,b with a < b < points");
                if (std::make_pair(ab[0], ab[1]) <= previous)
                    return fail(e[k], "edges out of order");
                previous = {ab[0], ab[1]};
                edges.insert(previous);
                if (e[k + 1].key != "Flag" || (e[k + 1].value() != "0" && e[k + 1].value() != "4"))
                    return fail(e[k + 1], "Flag 0 or 4");
            }
        }
        // Pgns is required even when Edgs was left out. The edge set is then empty, and a polygon
        // with two different neighbouring corners fails.
        if (i >= c.size() || c[i].key != "Pgns")
            return fail(m, "Pgns");
        const auto& p = c[i++].children;
        std::size_t k = 0;
        // A polygon takes two to four entries: PgSz, Pgon, then Pguv and ShDo if present, in that
        // order. That is why k moves inside the body instead of by a fixed step.
        while (k < p.size()) {
            std::vector<long> size, corners, slots;
            if (p[k].key != "PgSz" || !ints(p[k], size) || size.size() != 1)
                return fail(p[k], "PgSz");
            if (k + 1 >= p.size() || p[k + 1].key != "Pgon" || !ints(p[k + 1], corners) ||
                long(corners.size()) != size[0])
                return fail(p[k], "Pgon of PgSz corners");
            k += 2;
            for (std::size_t j = 0; j < corners.size(); ++j) {
                // The modulo joins the last corner to the first. Corners 3, 5, 4 give the edges
                // 3-5, 5-4 and 4-3, looked up as (3,5), (4,5) and (3,4).
                const long a = corners[j], b = corners[(j + 1) % corners.size()];
                if (a < 0 || a >= nv)
                    return fail(p[k - 1], "corner outside the points");
                // Equal neighbours are let through, because an edge from a point to itself could
                // never be in Edgs, where a < b holds.
                if (a != b && !edges.count({std::min(a, b), std::max(a, b)}))
                    return fail(p[k - 1], "polygon edge missing from Edgs");
            }
            // A slot counts within the list of its corner's own point, not across the mesh: a
            // point with an AdUV of 2 allows slots 0 and 1, and one without AdUV allows none. The
            // corners were range-checked above, so they can index uvCounts here.
            if (k < p.size() && p[k].key == "Pguv") {
                if (!ints(p[k], slots) || slots.size() != corners.size())
                    return fail(p[k], "Pguv of PgSz slots");
                for (std::size_t j = 0; j < slots.size(); ++j)
                    if (slots[j] < 0 || slots[j] >= uvCounts[std::size_t(corners[j])])
                        return fail(p[k], "UV slot outside its point's list");
                ++k;
            }
            if (k < p.size() && p[k].key == "ShDo")
                ++k;
            ++s.polygons;
        }
        if (i != c.size())
            return fail(m, "unexpected entries after Pgns");
        return true;
    }

    // Bare polygon sets: Vrts of VerD, Edgs of EdgS, Pgns.
    bool bare(const std::vector<VelorinNode>& c, std::size_t& i)
    {
        // The set is three sibling entries beginning at c[i], not a block of its own. The index
        // moves past them only when all three have passed.
        std::vector<int> uvCounts;
        if (!vertices(c[i], "VerD", uvCounts))
            return false;
        const long nv = long(uvCounts.size());
        if (i + 2 >= c.size() || c[i + 1].key != "Edgs" || c[i + 2].key != "Pgns")
            return fail(c[i], "Vrts, Edgs, Pgns");
        // Looser than the edges of a mesh: the ends may come in either order, and repeats or an
        // edge from a point to itself pass. The polygons below are not compared with these edges.
        for (const VelorinNode& e : c[i + 1].children) {
            std::vector<long> ab;
            if (e.key != "EdgS" || !ints(e, ab) || ab.size() != 2 || ab[0] < 0 || ab[1] < 0 || ab[0] >= nv ||
                ab[1] >= nv)
                return fail(e, "EdgS inside the points");
        }
        const auto& p = c[i + 2].children;
        for (std::size_t k = 0; k < p.size(); k += 2) {
            std::vector<long> size, corners;
            if (p[k].key != "PgSz" || !ints(p[k], size) || k + 1 >= p.size() || p[k + 1].key != "Pgon" ||
                !ints(p[k + 1], corners) || long(corners.size()) != size[0])
                return fail(p[k], "PgSz and Pgon");
            for (long a : corners)
                if (a < 0 || a >= nv)
                    return fail(p[k + 1], "corner outside the points");
            ++s.polygons;
        }
        i += 3;
        return true;
    }

    // If expectKeys() has already recorded a fault inside PmsL, the general message given here
    // does not replace it.
    bool polylines(const VelorinNode& lays)
    {
        const VelorinNode* pms = lays.child("PmsL");
        if (lays.children.size() != 1 || !pms || !expectKeys(*pms, {"Vrts", "Edgs", "Pgns"}))
            return fail(lays, "Lays { PmsL { Vrts Edgs Pgns } }");
        std::vector<int> uvCounts;
        if (!vertices(pms->children[0], "VerS", uvCounts))
            return false;
        const long nv = long(uvCounts.size());
        for (const VelorinNode& e : pms->children[1].children) {
            std::vector<long> ab;
            // Unlike in a bare polygon set, an edge must join two different points.
            if (e.key != "EdgS" || !ints(e, ab) || ab.size() != 2 || ab[0] < 0 || ab[1] < 0 || ab[0] >= nv ||
                ab[1] >= nv || ab[0] == ab[1])
                return fail(e, "EdgS between two points");
            ++s.polylineEdges;
        }
        // The Pgns block has to be present, but with nothing in it.
        if (!pms->children[2].children.empty())
            return fail(pms->children[2], "empty Pgns");
        return true;
    }

    bool object(const VelorinNode& o)
    {
        if (o.key != "vmda" || !expectKeys(o, {"nm", "fidl", "prim"}))
            return fail(o, "object: vmda { nm fidl prim }");
        // Names must be unique because the scene tree refers to objects by name alone.
        if (!objectNames.insert(o.children[0].value()).second)
            return fail(o, "object name given twice");
        const VelorinNode& prim = o.children[2];
        // Each test proves that a block holds exactly one child before the next test indexes into
        // it. The nesting is prim, vmda, xdat, PmSt.
        if (!expectKeys(prim, {"vmda"}) || !expectKeys(prim.children[0], {"xdat"}) ||
            !expectKeys(prim.children[0].children[0], {"PmSt"}))
            return false;
        const auto& c = prim.children[0].children[0].children[0].children;
        ++s.objects;
        // The branches advance i themselves, by one for ShDo, Pmsh and Lays and by three for a
        // bare set. An object without any geometry passes.
        for (std::size_t i = 0; i < c.size();) {
            if (c[i].key == "ShDo" && !c[i].block) {
                ++i;
            } else if (c[i].key == "Pmsh") {
                if (!mesh(c[i++]))
                    return false;
            } else if (c[i].key == "Lays") {
                if (!polylines(c[i++]))
                    return false;
            } else if (c[i].key == "Vrts") {
                if (!bare(c, i))
                    return false;
            } else {
                return fail(c[i], "unexpected geometry entry");
            }
        }
        return true;
    }

    // Writes the file's tree in the same text form as expectedTree(), so that a test can compare
    // the two strings; a change to the indent or the words in one must be made in the other. A
    // fault does not end the walk, it is only recorded.
    void treeEntries(const VelorinNode& so, int depth)
    {
        const std::string indent(std::size_t(2 * depth), ' ');
        for (const VelorinNode& e : so.children) {
            // The mark is an entry of its own ahead of the one it hides, and it becomes a line of
            // its own. Any other value ends in the last branch as unexpected.
            if (e.key == "Cloa" && e.value() == "0") {
                s.tree += indent + "hidden\n";
            } else if (e.key == "gr" && e.children.size() == 2 && e.children[0].key == "nm" &&
                       e.children[1].key == "so") {
                s.tree += indent + "gr " + e.children[0].value() + "\n";
                // The group's entries sit in its second child, so, one level deeper: at depth 2 a
                // line starts with four spaces.
                treeEntries(e.children[1], depth + 1);
            } else if (e.key == "inpr" && expectKeys(e, {"shnm", "nm", "ob"})) {
                s.tree += indent + "inpr " + e.children[1].value() + "\n";
                if (!objectNames.count(e.children[2].value()))
                    fail(e, "names no object: " + e.children[2].value());
                const std::string& shader = e.children[0].value();
                // An empty shader name is accepted as an entry without a shader; any other must be
                // among the names already collected.
                if (!shader.empty() && std::find(s.shaders.begin(), s.shaders.end(), shader) == s.shaders.end())
                    fail(e, "names no shader: " + shader);
            } else {
                fail(e, "unexpected tree entry");
            }
        }
    }
};

} // namespace detail

inline Summary summarise(const VelorinNode& root)
{
    Summary s;
    detail::Checker c{s, {}};
    // The root is checked first, and short-circuiting keeps its children from being indexed when
    // it does not have both.
    if (!c.expectKeys(root, {"QVL", "sc"}) ||
        !c.expectKeys(root.children[0], {"asci", "vs", "sf", "prvw"}) ||
        !c.expectKeys(root.children[1], {"ob", "shdr", "tr"}))
        return s;
    const VelorinNode& head = root.children[0];
    // Values are compared as exact text, including the trailing space. A mismatch is recorded, but
    // the checks go on, so the rest of the summary is still filled.
    if (head.children[0].value() != "1" || head.children[1].value() != "1.0" ||
        head.children[2].value() != "Morvane " || head.children[3].value() != "0")
        c.fail(head, "header values");
    for (const VelorinNode& o : root.children[1].children[0].children)
        if (!c.object(o))
            return s;
    // Collected before the tree is walked, since its entries are checked against these names.
    for (const VelorinNode& m : root.children[1].children[1].children) {
        const VelorinNode* name = m.child("name");
        if (m.key != "mash" || !name)
            c.fail(m, "mash { name ... }");
        else
            s.shaders.push_back(name->value());
    }
    const VelorinNode& tr = root.children[1].children[2];
    if (!c.expectKeys(tr, {"gr"}) || !c.expectKeys(tr.children[0], {"nm", "so"}) ||
        tr.children[0].children[0].value() != "Universe")
        return s;
    c.treeEntries(tr.children[0].children[1], 0);
    if (int(c.objectNames.size()) != s.objects)
        c.fail(tr, "objects and tree entries differ");
    return s;
}

// The tree the traversal gives this writer: groups with their children (a
// hidden group without), shapes as entries, a hidden shape with "hidden"
// before its entry; a node linked twice appears twice. polygons receives the
// faces of every face set and quad mesh.
inline void expectedTree(const NoxNode& node, int depth, std::string& out, int& polygons)
{
    const std::string indent(std::size_t(2 * depth), ' ');
    for (int i = 0; i < node.getNumChildren(); ++i) {
        const NoxNodeLink* link = node.getChildLink(i);
        // A missing link and a link without a child are both skipped and leave no line in the
        // expected text.
        const NoxNode* child = link ? link->getChild() : nullptr;
        if (!child)
            continue;
        if (kCast<const NoxGroup>(child)) {
            out += indent + "gr " + child->getName().toAsciiPatch() + "\n";
            // Visibility belongs to the link, not the node, so a group linked twice can appear
            // once with its children and once without. The faces below a hidden group are not
            // counted either.
            if (link->isVisible())
                expectedTree(*child, depth + 1, out, polygons);
            continue;
        }
        if (!link->isVisible())
            out += indent + "hidden\n";
        out += indent + "inpr " + child->getName().toAsciiPatch() + "\n";
        const auto* shape = kCast<const NoxShape>(child);
        const NoxGeom* g = shape ? shape->getGeometry() : nullptr;
        // Counted on each visit, so a shape linked twice adds its faces twice, and a hidden shape
        // still adds its own.
        if (const auto* fs = kCast<const NoxFaceSetGeom>(g))
            polygons += fs->getData().getNumFaces();
        else if (const auto* q = kCast<const NoxQuadMeshGeom>(g))
            polygons += int(q->getData().getNumCells());
    }
}

} // namespace velotest
