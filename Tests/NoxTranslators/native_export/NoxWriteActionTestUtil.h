// Small scenes and a recorded export for the traversal tests.
#pragma once

#include "RecordingExporter.h"
#include "native_export/NoxWriteAction.h"

#include "NoxGeom.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace wa {

// One open polyline through the given points.
inline NoxShape* polyShape(const char16_t* name, std::vector<float> xyz = {0, 0, 0, 1, 0, 0})
{
    NoxPolylineSetData d;
    d.addPolyline(xyz.data(), int(xyz.size() / 3), false);
    auto* g = new NoxPolylineSetGeom;
    g->copyData(d);
    auto* s = new NoxShape;
    s->setName(name);
    s->initShape(g);
    return s;
}

// A face set from points, loop starts and corners (loops by face empty).
inline NoxShape* faceShape(const char16_t* name, std::vector<float> xyz, std::vector<int> loopStarts,
                           std::vector<int> corners, std::vector<int> faceLoops = {})
{
    NoxFaceSetData d;
    d.setPoints(int(xyz.size() / 3), xyz.data());
    d.setLoopStarts(int(loopStarts.size()), loopStarts.data());
    d.setIndices(int(corners.size()), corners.data());
    d.setFaceLoops(int(faceLoops.size()), faceLoops.data());
    auto* g = new NoxFaceSetGeom;
    g->swapData(d);
    auto* s = new NoxShape;
    s->setName(name);
    s->initShape(g);
    return s;
}

inline NoxShape* triangleShape(const char16_t* name)
{
    return faceShape(name, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 3}, {0, 1, 2});
}

// Hands the geometry of a throwaway shape to another shape (a history shape
// holding its evaluated geometry).
inline void giveGeometry(NoxShape* to, NoxShape* from)
{
    AutoRefUnref<NoxShape> hold(from);
    to->initShape(from->getGeometry());
}

inline NoxGroup* group(const char16_t* name)
{
    auto* g = new NoxGroup;
    g->setName(name);
    return g;
}

inline NoxNodeLink* link(NoxNode* parent, NoxNode* child, const MatAff4f& m = MatAff4f())
{
    return parent->addChild(child, m);
}

// Calls that every export makes around the tree; quiet in tree traces.
inline constexpr std::initializer_list<const char*> kFrame = {
    "version",
    "info",
    "layerUnicode",
    "layer",
    "view",
    "setCurrentTranslatedObject",
    "setCurrentTranslatedObjectMatrix",
    "beginSubSelection",
    "endSubSelection",
    "setNumBuildErrors",
    "setNumBuildWarnings",
    // the shading library before the walk (its own tests check it)
    "imageFileItemUnicode",
    "imageFileItem",
    "imageBitmapItem",
    "textureItem",
    "materialItemUnicode",
    "materialItem",
    "displacementItem",
    "materialDomainUnicode",
    "materialDomain",
};

// A traversal on a scene, driving a recording exporter.
struct Export {
    RecordingExporter rec;
    NoxWriteAction action;

    explicit Export(NoxSceneGraph& scene)
    {
        action.setSceneGraph(&scene);
        action.setTranslator(&rec);
    }
    bool run()
    {
        PyxString path("export");
        return action.apply(path);
    }
};

} // namespace wa
