#include "SceneCheck.h"

#include "NoxBrepShape.h"
#include "NoxDynamicShape.h"
#include "NoxGeom.h"
#include "NoxMaterial.h"
#include "NoxSceneGraph.h"
#include "NoxShape.h"

#include <unordered_set>

namespace noxtest {
namespace {

// Deeper than any builder lets a file nest (they cap at 1000 levels).
constexpr int kMaxDepth = 4096;

std::string badName(const KString& name)
{
    const std::u16string& s = name.str();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == 0)
            return "NUL in name";
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF)
                return "lone high surrogate in name";
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return "lone low surrogate in name";
        }
    }
    return "";
}

std::string badGeometry(const NoxShape& shape)
{
    if (const auto* c = kCast<const NoxNurbsCurveShape>(&shape)) {
        const NoxNurbsCurveData& d = c->getNurbsExt()->getNurbsCurveData();
        return d.isValid() ? "" : "invalid NURBS curve";
    }
    if (kCast<const NoxBrepShape>(&shape))
        return "";
    const NoxGeom* g = shape.getGeometry();
    if (!g)
        return "";
    switch (g->getKind()) {
    case NoxGeom::FaceSet: {
        const NoxFaceSetData& d = static_cast<const NoxFaceSetGeom*>(g)->getData();
        const char* why = nullptr;
        return d.isValid(&why) ? "" : std::string("invalid face set: ") + (why ? why : "?");
    }
    case NoxGeom::QuadMesh: {
        const NoxQuadMeshData& d = static_cast<const NoxQuadMeshGeom*>(g)->getData();
        return d.isValid() ? "" : "invalid quad mesh";
    }
    case NoxGeom::PolylineSet: {
        const NoxPolylineSetData& d = static_cast<const NoxPolylineSetGeom*>(g)->getData();
        return d.isValid() ? "" : "invalid polyline set";
    }
    default:
        return "";
    }
}

struct Checker {
    const NoxSceneGraph& scene;
    std::unordered_set<const NoxNode*> done;
    std::unordered_set<const NoxNode*> open;
    std::unordered_set<const NoxMaterial*> materials;
    std::string fault;

    bool fail(const std::string& path, const std::string& what)
    {
        fault = path + ": " + what;
        return false;
    }

    bool node(const NoxNode* parent, const NoxNodeLink* link, const std::string& path, int depth)
    {
        if (!link)
            return fail(path, "null link");
        const NoxNode* n = link->getChild();
        if (!n)
            return fail(path, "link without a node");
        const std::string here = path + "/" + n->getName().toUtf8();
        if (depth > kMaxDepth)
            return fail(here, "nesting deeper than " + std::to_string(kMaxDepth));
        if (open.count(n))
            return fail(here, "cycle");
        bool linked = false;
        for (int i = 0; i < n->getNumParents() && !linked; ++i) {
            const NoxNodeLink* p = n->getParentLink(i);
            linked = p == link || (p && p->getParent() == parent);
        }
        if (!linked)
            return fail(here, "child does not list its parent");
        if (const std::string b = badName(n->getName()); !b.empty())
            return fail(here, b);
        const int layers = scene.getLayerManager().getNum();
        if (link->getLayerNum() < 0 || link->getLayerNum() >= layers)
            return fail(here, "layer " + std::to_string(link->getLayerNum()) + " outside the " +
                                  std::to_string(layers) + " layers");
        if (const NoxMaterial* m = link->getMaterial(); m && !materials.count(m))
            return fail(here, "material not in the material server");
        if (!done.insert(n).second)
            return true;
        if (const auto* shape = kCast<const NoxShape>(n))
            if (const std::string b = badGeometry(*shape); !b.empty())
                return fail(here, b);
        open.insert(n);
        for (int i = 0; i < n->getNumChildren(); ++i)
            if (!node(n, n->getChildLink(i), here, depth + 1))
                return false;
        open.erase(n);
        return true;
    }
};

} // namespace

std::string checkScene(const NoxSceneGraph& scene)
{
    Checker c{scene, {}, {}, {}, {}};
    for (int i = 0; i < NoxMaterialServer::getNumMaterials(); ++i)
        c.materials.insert(NoxMaterialServer::getMaterial(i));
    const NoxRootNode* root = scene.getRoot();
    if (!root)
        return "no root";
    c.open.insert(root);
    for (int i = 0; i < root->getNumChildren(); ++i)
        if (!c.node(root, root->getChildLink(i), "", 0))
            return c.fault;
    return "";
}

} // namespace noxtest
