// One scene of the host: its root, layers, cameras, selections, measures and
// a few scene-wide settings.
#pragma once

#include "NoxBaseClass.h"
#include "NoxNode.h"
#include "NoxPath.h"
#include "PyxBoolArray.h"
#include "Vector3f.h"

#include <memory>
#include <vector>

// Layers by index. A new scene has one layer, layer 0, named "Default",
// visible and unlocked. Listener arguments stand for the host's undo and
// notification target; the stand-in takes none.
class NoxLayerManager {
public:
    NoxLayerManager();
    int getNum() const { return int(m_layers.size()); }
    // Appends a visible, unlocked, unnamed layer; answers its index.
    int add(void* listener = nullptr);
    // Changes of a layer out of range are ignored and answer false.
    bool show(int i, void* listener = nullptr);
    bool hide(int i, void* listener = nullptr);
    bool lock(int i, void* listener = nullptr);
    bool unlock(int i, void* listener = nullptr);
    bool setName(int i, const KString& name, void* listener = nullptr);
    // Empty name, visible and unlocked for a layer out of range.
    KString getName(int i) const;
    bool isVisible(int i) const;
    bool isLocked(int i) const;

private:
    struct Layer {
        KString name;
        bool visible = true;
        bool locked = false;
    };
    std::vector<Layer> m_layers;
};

class NoxCamera : public NoxBaseClass {
    K_DECLARE_TYPE(NoxCamera, NoxBaseClass)
public:
    Vector3f position{0, 0, 10}, target, up{0, 1, 0};
    float orthoScaleFactor = 1.0f;
    bool perspective = true;
    const Vector3f& getPosition() const { return position; }
    const Vector3f& getTarget() const { return target; }
    const Vector3f& getUp() const { return up; }
    float getOrthoScaleFactor() const { return orthoScaleFactor; }
    bool isPerspective() const { return perspective; }
};

// Selected objects, each a node path with per-point, per-edge and per-face
// flags (empty arrays select the whole object).
class NoxSelection : public NoxBaseClass {
    K_DECLARE_TYPE(NoxSelection, NoxBaseClass)
public:
    struct Object {
        AutoRefUnref<NoxNodePath> path;
        PyxBoolArray points, edges, faces;
    };
    // Keeps its own copy of the path. False for a null or invalid path.
    bool addObject(const NoxNodePath* path, const PyxBoolArray* points, const PyxBoolArray* edges,
                   const PyxBoolArray* faces, void* listener = nullptr);
    int getNumObjects() const { return int(m_objects.size()); }
    const Object& getObject(int i) const { return m_objects[std::size_t(i)]; }

private:
    std::vector<Object> m_objects;
};

// Memorised selections in kNumSlots numbered slots.
class NoxMemoSelect {
public:
    static constexpr int kNumSlots = 64;
    // False, nothing stored, for a slot outside [0, kNumSlots).
    bool setSelectionAndName(int slot, NoxSelection* selection, int kind, const KString& name);
    // Highest used slot + 1.
    int getNumSelections() const;
    NoxSelection* getSelection(int slot) const;
    KString getSelectionName(int slot) const;
    int getDynamicMode(int slot) const;

private:
    struct Entry {
        AutoRefUnref<NoxSelection> selection;
        int kind = 0;
        KString name;
    };
    Entry m_slots[kNumSlots];
};

class NoxMeasureInfo {
public:
    int type = 0, mode = 0;
    Vector3f axisX, axisY;
    int pointIndex[3] = {-1, -1, -1};
    float angle = 0, distance = 0, perimeter = 0, aire = 0, volume = 0, size = 0;
    Vector3f freePoint, freePoint2;

    void setType(int v) { type = v; }
    void setMode(int v) { mode = v; }
    void setAxisX(const Vector3f& v) { axisX = v; }
    void setAxisY(const Vector3f& v) { axisY = v; }
    void setPointIndex(int k, int i) { if (k >= 0 && k < 3) pointIndex[k] = i; }
    int getPointIndex(int k) const { return k >= 0 && k < 3 ? pointIndex[k] : -1; }
    void setAngle(float v) { angle = v; }
    void setDistance(float v) { distance = v; }
    void setPerimeter(float v) { perimeter = v; }
    void setAire(float v) { aire = v; }
    void setVolume(float v) { volume = v; }
    void setSize(float v) { size = v; }
    void setFreePoint(const Vector3f& p) { freePoint = p; }
    void setFreePoint2(const Vector3f& p) { freePoint2 = p; }
    // Object k of 3 (holds one reference); null when none.
    void setObject(int k, NoxNodePath* p) { if (k >= 0 && k < 3) m_objects[k].reset(p); }
    NoxNodePath* getObject(int k) const { return k >= 0 && k < 3 ? m_objects[k].get() : nullptr; }

private:
    AutoRefUnref<NoxNodePath> m_objects[3];
};

class NoxMeasureInfoMgr {
public:
    NoxMeasureInfo* addMeasureInfo();
    int getNumMeasureInfo() const { return int(m_measures.size()); }
    NoxMeasureInfo* getMeasureInfo(int i) const
    {
        return i >= 0 && i < getNumMeasureInfo() ? m_measures[std::size_t(i)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<NoxMeasureInfo>> m_measures;
};

class NoxSceneGraph {
public:
    NoxSceneGraph();
    NoxSceneGraph(const NoxSceneGraph&) = delete;
    NoxSceneGraph& operator=(const NoxSceneGraph&) = delete;
    ~NoxSceneGraph();

    NoxRootNode* getRoot() const { return m_root.get(); }
    NoxLayerManager& getLayerManager() { return m_layers; }
    const NoxLayerManager& getLayerManager() const { return m_layers; }

    // Holds one reference; answers the camera's index.
    int addCamera(NoxCamera* c);
    int getNumCameras() const { return int(m_cameras.size()); }
    NoxCamera* getCamera(int i) const;
    int getCurrentCameraIndex() const { return m_currentCamera; }
    void setCurrentCameraIndex(int i) { m_currentCamera = i; }

    // The current selection, null when there is none.
    NoxSelection* getNoxSelection() const { return m_selection.get(); }
    // Holds one reference; mode stands for the host's selection mode.
    void setSelection(NoxSelection* s, int mode);
    NoxMemoSelect& getMemoSelect() { return m_memo; }
    const NoxMemoSelect& getMemoSelect() const { return m_memo; }
    NoxMeasureInfoMgr& getMeasureInfoMgr() { return m_measures; }
    const NoxMeasureInfoMgr& getMeasureInfoMgr() const { return m_measures; }

    int getDynamicLevel() const { return m_dynamicLevel; }
    void setDynamicLevel(int l) { m_dynamicLevel = l; }
    bool areLightsVisible() const { return m_lightsVisible; }
    void showLights() { m_lightsVisible = true; }
    void hideLights() { m_lightsVisible = false; }

private:
    AutoRefUnref<NoxRootNode> m_root;
    NoxLayerManager m_layers;
    std::vector<AutoRefUnref<NoxCamera>> m_cameras;
    int m_currentCamera = -1;
    AutoRefUnref<NoxSelection> m_selection;
    NoxMemoSelect m_memo;
    NoxMeasureInfoMgr m_measures;
    int m_dynamicLevel = 0;
    bool m_lightsVisible = true;
};
