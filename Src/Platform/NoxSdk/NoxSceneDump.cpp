#include "NoxSceneDump.h"

#include "NoxBrepShape.h"
#include "NoxDynamicShape.h"
#include "NoxGeom.h"
#include "NoxMaterial.h"
#include "NoxSceneGraph.h"

#include <cstdio>
#include <unordered_set>

namespace {

std::string quoted(const KString& name)
{
    std::string out = "\"";
    for (unsigned char c : name.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7f) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string shapeKind(const NoxShape& s, std::string& counts)
{
    auto add = [&counts](const char* k, long long v) { counts += " " + std::string(k) + "=" + std::to_string(v); };
    if (const auto* c = kCast<const NoxNurbsCurveShape>(&s)) {
        add("points", c->getNurbsExt()->getNurbsCurveData().getNumCVs());
        add("curves", 1);
        return "nurbs";
    }
    if (const auto* b = kCast<const NoxBrepShape>(&s)) {
        IwTA<IwFace*> faces;
        b->getBrepData().getIwBrep()->GetFaces(faces);
        long long loops = 0, curves = 0;
        for (unsigned long f = 0; f < faces.GetSize(); ++f) {
            IwTA<IwFaceuse*> uses;
            faces[f]->GetFaceuses(uses);
            IwTA<IwLoopuse*> loopuses;
            uses[0]->GetLoopuses(loopuses);
            loops += loopuses.GetSize();
            for (unsigned long l = 0; l < loopuses.GetSize(); ++l) {
                IwTA<IwEdgeuse*> edges;
                loopuses[l]->GetEdgeuses(edges);
                curves += edges.GetSize();
            }
        }
        add("faces", faces.GetSize());
        add("loops", loops);
        add("curves", curves);
        return "brep";
    }
    const NoxGeom* g = s.getGeometry();
    if (!g) {
        if (kCast<const NoxDynamicShape>(&s))
            return s.getType()->getName();
        return "empty";
    }
    switch (g->getKind()) {
    case NoxGeom::FaceSet:
        add("points", g->getNumPoints());
        add("faces", g->getNumFaces());
        return kCast<const NoxSculptShape>(&s) ? "sculpt" : "faceset";
    case NoxGeom::QuadMesh:
        add("points", g->getNumPoints());
        add("faces", g->getNumFaces());
        return "quadmesh";
    case NoxGeom::PolylineSet:
        add("points", g->getNumPoints());
        add("polylines", static_cast<const NoxPolylineSetGeom*>(g)->getData().getNumPolylines());
        return "polylines";
    case NoxGeom::QuadWire:
        add("points", g->getNumPoints());
        return "quadwire";
    default:
        return "empty";
    }
}

struct Walker {
    std::string out;
    NoxSceneDump::Counts counts;
    std::unordered_set<const NoxNode*> seen;

    void node(const NoxNodeLink& link, int depth)
    {
        const NoxNode* n = link.getChild();
        std::string line(std::size_t(depth) * 2, ' ');
        std::string extra;
        const bool again = !seen.insert(n).second;
        const auto* shape = kCast<const NoxShape>(n);
        if (again) {
            line += "instance";
            ++counts.instances;
        } else if (shape) {
            line += "shape " + shapeKind(*shape, extra);
            ++counts.shapes;
        } else {
            line += "group";
            ++counts.groups;
        }
        line += " " + quoted(n->getName());
        if (!link.isVisible())
            line += " hidden";
        if (link.isLocked())
            line += " locked";
        if (link.getLayerNum() != 0)
            line += " layer=" + std::to_string(link.getLayerNum());
        if (const NoxMaterial* m = link.getMaterial())
            line += " material=" + std::to_string(m->getId());
        if (!again)
            line += extra;
        out += line + "\n";
        if (!again)
            for (int i = 0; i < n->getNumChildren(); ++i)
                node(*n->getChildLink(i), depth + 1);
    }
};

} // namespace

std::string NoxSceneDump::describe(const NoxSceneGraph& scene, Counts* counts)
{
    Walker w;
    if (const NoxRootNode* root = scene.getRoot()) {
        w.seen.insert(root);
        for (int i = 0; i < root->getNumChildren(); ++i)
            w.node(*root->getChildLink(i), 0);
    }
    w.counts.layers = scene.getLayerManager().getNum();
    w.counts.materials = NoxMaterialServer::getNumMaterials();
    w.out += "groups=" + std::to_string(w.counts.groups) + " shapes=" + std::to_string(w.counts.shapes) +
             " instances=" + std::to_string(w.counts.instances) + " layers=" + std::to_string(w.counts.layers) +
             " materials=" + std::to_string(w.counts.materials) + "\n";
    if (counts)
        *counts = w.counts;
    return w.out;
}
