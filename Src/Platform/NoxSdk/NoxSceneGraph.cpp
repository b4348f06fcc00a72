#include "NoxSceneGraph.h"

#include "NoxServices.h"

K_DEFINE_TYPE(NoxCamera, NoxBaseClass, "NoxCamera", noxCreate<NoxCamera>)
K_DEFINE_TYPE(NoxSelection, NoxBaseClass, "NoxSelection", noxCreate<NoxSelection>)

NoxLayerManager::NoxLayerManager()
{
    m_layers.push_back({u"Default", true, false});
}

int NoxLayerManager::add(void*)
{
    m_layers.push_back({});
    return getNum() - 1;
}

bool NoxLayerManager::show(int i, void*)
{
    if (i < 0 || i >= getNum())
        return false;
    m_layers[std::size_t(i)].visible = true;
    return true;
}

bool NoxLayerManager::hide(int i, void*)
{
    if (i < 0 || i >= getNum())
        return false;
    m_layers[std::size_t(i)].visible = false;
    return true;
}

bool NoxLayerManager::lock(int i, void*)
{
    if (i < 0 || i >= getNum())
        return false;
    m_layers[std::size_t(i)].locked = true;
    return true;
}

bool NoxLayerManager::unlock(int i, void*)
{
    if (i < 0 || i >= getNum())
        return false;
    m_layers[std::size_t(i)].locked = false;
    return true;
}

bool NoxLayerManager::setName(int i, const KString& name, void*)
{
    if (i < 0 || i >= getNum())
        return false;
    m_layers[std::size_t(i)].name = name;
    return true;
}

KString NoxLayerManager::getName(int i) const
{
    return i >= 0 && i < getNum() ? m_layers[std::size_t(i)].name : KString();
}

bool NoxLayerManager::isVisible(int i) const
{
    return i < 0 || i >= getNum() || m_layers[std::size_t(i)].visible;
}

bool NoxLayerManager::isLocked(int i) const
{
    return i >= 0 && i < getNum() && m_layers[std::size_t(i)].locked;
}

bool NoxSelection::addObject(const NoxNodePath* path, const PyxBoolArray* points, const PyxBoolArray* edges,
                             const PyxBoolArray* faces, void*)
{
    if (!path || !path->isValid())
        return false;
    Object o;
    o.path.reset(new NoxNodePath(*path));
    if (points)
        o.points = *points;
    if (edges)
        o.edges = *edges;
    if (faces)
        o.faces = *faces;
    m_objects.push_back(std::move(o));
    return true;
}

bool NoxMemoSelect::setSelectionAndName(int slot, NoxSelection* selection, int kind, const KString& name)
{
    if (slot < 0 || slot >= kNumSlots)
        return false;
    m_slots[slot] = {AutoRefUnref<NoxSelection>(selection), kind, name};
    return true;
}

int NoxMemoSelect::getNumSelections() const
{
    for (int i = kNumSlots - 1; i >= 0; --i)
        if (m_slots[i].selection)
            return i + 1;
    return 0;
}

NoxSelection* NoxMemoSelect::getSelection(int slot) const
{
    return slot >= 0 && slot < kNumSlots ? m_slots[slot].selection.get() : nullptr;
}

KString NoxMemoSelect::getSelectionName(int slot) const
{
    return slot >= 0 && slot < kNumSlots ? m_slots[slot].name : KString();
}

int NoxMemoSelect::getDynamicMode(int slot) const
{
    return slot >= 0 && slot < kNumSlots ? m_slots[slot].kind : 0;
}

NoxMeasureInfo* NoxMeasureInfoMgr::addMeasureInfo()
{
    m_measures.push_back(std::make_unique<NoxMeasureInfo>());
    return m_measures.back().get();
}

NoxSceneGraph::NoxSceneGraph()
{
    NoxSDK::registerTypes();
    m_root.reset(new NoxRootNode);
}

NoxSceneGraph::~NoxSceneGraph() = default;

int NoxSceneGraph::addCamera(NoxCamera* c)
{
    m_cameras.emplace_back(c);
    return getNumCameras() - 1;
}

NoxCamera* NoxSceneGraph::getCamera(int i) const
{
    return i >= 0 && i < getNumCameras() ? m_cameras[std::size_t(i)].get() : nullptr;
}

void NoxSceneGraph::setSelection(NoxSelection* s, int)
{
    m_selection.reset(s);
}
