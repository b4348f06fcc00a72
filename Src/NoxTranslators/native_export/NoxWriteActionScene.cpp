// Scene-level records around the node tree: layers, cameras, selections,
// memorised selections, measures, and the shape count for progress.
#include "NoxWriteAction.h"

#include "NoxPackedFlags.h"
#include "NoxToGenericTranslator.h"

#include "NoxNode.h"
#include "NoxSceneGraph.h"
#include "NoxShape.h"
#include "PyxBoolArray.h"

#include <algorithm>

void NoxWriteAction::selectLayersToWrite()
{
    if (!m_scene || !m_scene->getRoot())
        return;
    const int n = m_scene->getLayerManager().getNum();
    m_layerTable.assign(std::size_t(std::max(n, 0)), 0);
    for (int i = 1; i < n; ++i)
        m_layerTable[std::size_t(i)] = i;
}

void NoxWriteAction::writeLayers()
{
    NoxToGenericTranslator& t = *m_translator;
    const NoxLayerManager& layers = m_scene->getLayerManager();
    const int n = layers.getNum();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && !(i < m_layerTable.getSize() && m_layerTable[std::size_t(i)] > 0))
            continue;
        const KString name = layers.getName(i);
        const bool visible = layers.isVisible(i);
        const bool locked = layers.isLocked(i);
        if (!t.layerUnicode(name, visible, locked))
            t.layer(name.toAsciiPatch().c_str(), visible, locked);
    }
}

void NoxWriteAction::countShapes(int& count, const NoxGroup& group) const
{
    for (int i = 0; i < group.getNumChildren(); ++i) {
        const NoxNode* child = group.getChild(i);
        if (kCast<const NoxShape>(child))
            ++count;
        else if (const auto* g = kCast<const NoxGroup>(child))
            countShapes(count, *g);
    }
}

void NoxWriteAction::applyOnCamera()
{
    if (!m_translator || !m_scene)
        return;
    NoxToGenericTranslator& t = *m_translator;
    // The callbacks take the current flag first and the projection last.
    for (int i = 0; i < m_scene->getNumCameras(); ++i) {
        const NoxCamera* cam = m_scene->getCamera(i);
        if (!cam)
            continue;
        const bool current = m_scene->getCurrentCameraIndex() == i;
        const float* position = &cam->getPosition().x;
        const float* target = &cam->getTarget().x;
        const float* up = &cam->getUp().x;
        if (!t.cameraUnicode(cam->getName().c_str(), current, position, target, up, cam->getOrthoScaleFactor(),
                             cam->isPerspective()))
            t.camera(cam->getName().toAsciiPatch().c_str(), current, position, target, up,
                     cam->getOrthoScaleFactor(), cam->isPerspective());
    }
}

PyxArray<int> NoxWriteAction::convertPathToIndices(const NoxNodePath* path)
{
    PyxArray<int> indices;
    if (!path)
        return indices;
    for (int step = 0; step < path->getLength(); ++step) {
        const NoxNodeLink* link = path->getLink(step);
        const int i = link && link->getParent() ? link->getParent()->findChildLink(link) : -1;
        if (i < 0)
            return PyxArray<int>();
        indices.add(i);
    }
    return indices;
}

void NoxWriteAction::saveSelection(const NoxNodePath* path, const PyxBoolArray* points, const PyxBoolArray* edges,
                                   const PyxBoolArray* faces)
{
    if (!path || !path->isValid())
        return;
    const PyxArray<int> indices = convertPathToIndices(path);
    const PackedFlags p(points), e(edges), f(faces);
    m_translator->selection(indices.getSize(), indices.empty() ? nullptr : indices.data(), p.count, p.data(),
                            e.count, e.data(), f.count, f.data());
}

// The host's selection scan hands over each selected object with five flag
// arrays of which the first, third and fifth are written; this scene graph
// keeps exactly those three (points, edges, faces).
void NoxWriteAction::scanSelection(const NoxSelection* selection)
{
    if (!selection)
        return;
    for (int i = 0; i < selection->getNumObjects(); ++i) {
        const NoxSelection::Object& o = selection->getObject(i);
        saveSelection(o.path.get(), &o.points, &o.edges, &o.faces);
    }
}

bool NoxWriteAction::isSelectedTopLevel() const
{
    const NoxSelection* selection = m_scene ? m_scene->getNoxSelection() : nullptr;
    if (!selection)
        return false;
    for (int i = 0; i < selection->getNumObjects(); ++i) {
        const NoxNodePath* p = selection->getObject(i).path.get();
        if (p && *p == m_path)
            return true;
    }
    return false;
}

void NoxWriteAction::applyOnSelection(NoxNode&)
{
    if (!m_translator || !m_scene)
        return;
    NoxToGenericTranslator& t = *m_translator;
    t.beginSubSelection(m_scene->getDynamicLevel());
    scanSelection(m_scene->getNoxSelection());
    t.endSubSelection();

    const NoxMemoSelect& memo = m_scene->getMemoSelect();
    for (int i = 0; i < memo.getNumSelections(); ++i) {
        const NoxSelection* s = memo.getSelection(i);
        if (!s)
            continue;
        t.beginMemoSelectEntry(i, memo.getSelectionName(i).toAsciiPatch().c_str(), memo.getDynamicMode(i));
        scanSelection(s);
        t.endMemoSelectEntry();
    }
}

void NoxWriteAction::applyOnMeasures()
{
    if (!m_translator || !m_scene)
        return;
    const NoxMeasureInfoMgr& mgr = m_scene->getMeasureInfoMgr();
    for (int i = 0; i < mgr.getNumMeasureInfo(); ++i) {
        const NoxMeasureInfo* m = mgr.getMeasureInfo(i);
        if (!m)
            continue;
        PyxArray<int> paths[3];
        for (int k = 0; k < 3; ++k)
            paths[k] = convertPathToIndices(m->getObject(k));
        auto ptr = [](const PyxArray<int>& a) { return a.empty() ? nullptr : a.data(); };
        m_translator->measure(m->type, m->mode, &m->axisX.x, &m->axisY.x, paths[0].getSize(), ptr(paths[0]),
                              m->getPointIndex(0), paths[1].getSize(), ptr(paths[1]), m->getPointIndex(1),
                              paths[2].getSize(), ptr(paths[2]), m->getPointIndex(2), m->angle, m->distance,
                              m->perimeter, m->aire, m->volume, m->size, &m->freePoint.x, &m->freePoint2.x);
    }
}
