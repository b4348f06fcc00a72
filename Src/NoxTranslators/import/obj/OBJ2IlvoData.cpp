#include "OBJ2IlvoData.h"

#include "MTLData.h"
#include "MatAff4f.h"
#include "OBJFormat.h"
#include "OBJParser.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>

namespace {

bool isDefaultName(const char* name)
{
    return !name || std::strcmp(name, "default") == 0;
}

} // namespace

OBJ2IlvoData::OBJ2IlvoData(OBJFormat& format) : m_format(format) {}

OBJ2IlvoData::~OBJ2IlvoData()
{
    endGroup();
}

template <class T>
T* OBJ2IlvoData::adopt(std::unique_ptr<T> object)
{
    T* raw = object.get();
    raw->slot = m_store.size();
    m_store.push_back(std::move(object));
    return raw;
}

void OBJ2IlvoData::release(TmpObject* object)
{
    // Trim curves stay: patches reach them through the trim-curve list.
    if (object->type != TmpObject::kTrimCurve)
        m_store[object->slot].reset();
}

void OBJ2IlvoData::setMaterialOf(TmpObject* object, Material* material)
{
    const Material* before = object->material;
    object->material = material;
    if (object->parent && before != material)
        object->parent->childMaterialChanged(object, before);
}

void OBJ2IlvoData::setNameOf(TmpObject* object, std::string name)
{
    std::string before = std::move(object->name);
    object->name = std::move(name);
    if (object->parent && object->type == TmpObject::kGroup)
        object->parent->childRenamed(object, before);
}

// ---- groups and objects

void OBJ2IlvoData::endGroup()
{
    m_groupOpen = false;
}

OBJGroup* OBJ2IlvoData::findOrCreateTopGroup(const char* name, bool* existed)
{
    auto it = m_topGroupByName.find(name);
    *existed = it != m_topGroupByName.end();
    if (*existed)
        return it->second;
    OBJGroup* g = adopt(std::make_unique<OBJGroup>(name));
    m_groups.push_back(g);
    m_topGroupByName.emplace(g->name, g);
    return g;
}

void OBJ2IlvoData::newGroup(PyxArray<const char*> names)
{
    endGroup();
    if (names.empty())
        names.push_back("default");
    bool existed = false;
    OBJGroup* group = findOrCreateTopGroup(names[0] ? names[0] : "", &existed);
    if (names.size() == 1) {
        m_currentObject = existed && !group->children.empty() ? group->children.back() : nullptr;
    } else {
        for (std::size_t k = 1; k < names.size(); ++k) {
            std::string name = names[k] ? names[k] : "";
            OBJGroup* child = group->childGroup(name);
            if (!child) {
                child = adopt(std::make_unique<OBJGroup>(name));
                group->appendChild(child);
            }
            group = child;
        }
        m_currentObject = nullptr;
    }
    m_currentGroup = group;
    m_currentName = names.back() ? names.back() : "";
    m_groupOpen = true;
}

void OBJ2IlvoData::needGroup()
{
    if (!m_groupOpen) {
        PyxArray<const char*> names;
        names.push_back("default");
        newGroup(names);
    }
}

void OBJ2IlvoData::needObject(TmpObject::ObjectType type)
{
    if (!m_currentObject || m_currentObject->type != type)
        newObject(type, "default");
}

void OBJ2IlvoData::newObject(TmpObject::ObjectType type, const char* name)
{
    needGroup();
    if (!isDefaultName(name))
        m_currentName = name;
    std::unique_ptr<TmpObject> made;
    switch (type) {
    case TmpObject::kPointSet:
        made = std::make_unique<TmpPointSet>(m_currentName);
        break;
    case TmpObject::kLineSet:
        made = std::make_unique<TmpLineSet>(m_currentName);
        break;
    case TmpObject::kFaceSet:
        made = std::make_unique<TmpFaceSet>(m_currentName);
        break;
    case TmpObject::kNonratNurbsCurve:
        made = std::make_unique<TmpNonratNurbsCurve>(m_currentName);
        break;
    case TmpObject::kNonratNurbsPatch:
        made = std::make_unique<TmpNonratNurbsPatch>(m_currentName);
        break;
    case TmpObject::kRatNurbsCurve:
        made = std::make_unique<TmpRatNurbsCurve>(m_currentName);
        break;
    case TmpObject::kRatNurbsPatch:
        made = std::make_unique<TmpRatNurbsPatch>(m_currentName);
        break;
    case TmpObject::kTrimCurve:
        made = std::make_unique<TmpTrimCurve>(m_currentName);
        break;
    case TmpObject::kGroup:
        made = std::make_unique<OBJGroup>(m_currentName);
        break;
    }
    TmpObject* object = adopt(std::move(made));
    m_currentGroup->appendChild(object);
    m_currentObject = object;
    setMaterialOf(object, m_currentMaterial);
    if (type == TmpObject::kFaceSet && m_currentMaterial) {
        auto* fs = static_cast<TmpFaceSet*>(object);
        fs->runFirstFaces.push_back(0);
        fs->runMaterials.push_back(m_currentMaterial);
    }
}

// ---- global lists

void OBJ2IlvoData::addVertex(float x, float y, float z, float w)
{
    m_vertices.push_back(x);
    m_vertices.push_back(y);
    m_vertices.push_back(z);
    m_weights.push_back(w);
}

void OBJ2IlvoData::addVertex(float x, float y, float z)
{
    addVertex(x, y, z, 1.0f);
}

void OBJ2IlvoData::addTextCoord(float u)
{
    addTextCoord(u, 0.0f, 0.0f);
}

void OBJ2IlvoData::addTextCoord(float u, float v)
{
    addTextCoord(u, v, 0.0f);
}

void OBJ2IlvoData::addTextCoord(float u, float v, float w)
{
    m_textCoords.push_back(u);
    m_textCoords.push_back(v);
    m_textCoords.push_back(w);
}

// Read for their syntax only: no output of a face set uses normals.
void OBJ2IlvoData::addVertexNormal(float, float, float) {}

void OBJ2IlvoData::addVertices(std::size_t n, const float* xyz, const float* weights)
{
    m_vertices.append(xyz, 3 * n);
    if (weights)
        m_weights.append(weights, n);
    else
        m_weights.appendFilled(1.0f, n);
}

void OBJ2IlvoData::addTextCoords(std::size_t n, const float* uvw)
{
    m_textCoords.append(uvw, 3 * n);
}

void OBJ2IlvoData::addPVertex(float u, float v)
{
    addPVertex(u, v, 1.0f);
}

void OBJ2IlvoData::addPVertex(float u, float v, float w)
{
    m_paramVertices.push_back(u);
    m_paramVertices.push_back(v);
    m_paramVertices.push_back(w);
}

// ---- elements

void OBJ2IlvoData::addPoint(int n, const int* v)
{
    if (n < 1)
        return;
    needObject(TmpObject::kPointSet);
    auto* ps = static_cast<TmpPointSet*>(m_currentObject);
    ps->empty = false;
    int count = vertexCount();
    for (int i = 0; i < n; ++i)
        ps->pointIndices.push_back(convert(v[i], count));
}

void OBJ2IlvoData::addLine(int n, const int* v, const int*)
{
    if (n < 1)
        return;
    needObject(TmpObject::kLineSet);
    auto* ls = static_cast<TmpLineSet*>(m_currentObject);
    ls->empty = false;
    ls->lineStarts.push_back(int(ls->vertexIndices.size()));
    int count = vertexCount();
    for (int i = 0; i < n; ++i)
        ls->vertexIndices.push_back(convert(v[i], count));
}

void OBJ2IlvoData::addFace(int n, const int* v, const int* vt, const int*)
{
    if (n < 1)
        return;
    needObject(TmpObject::kFaceSet);
    auto* fs = static_cast<TmpFaceSet*>(m_currentObject);
    fs->empty = false;
    fs->addFace(n, v, vt, vertexCount(), textCoordCount());
}

void OBJ2IlvoData::addFaces(const std::shared_ptr<const ObjFaceArrays>& arrays, std::size_t firstFace,
                            std::size_t endFace)
{
    if (endFace <= firstFace)
        return;
    needObject(TmpObject::kFaceSet);
    auto* fs = static_cast<TmpFaceSet*>(m_currentObject);
    fs->empty = false;
    fs->addFaces(arrays, firstFace, endFace);
}

void OBJ2IlvoData::setObjectName(const char* name)
{
    if (m_currentObject)
        setNameOf(m_currentObject, name ? name : "");
}

void OBJ2IlvoData::setObjectMaterial(Material* material, MTLData* library)
{
    if (library) {
        library->setMaterialUsed(material);
        library->setMaterialDomainUsed(material);
    }
    m_currentMaterial = material;
    if (!m_currentObject) {
        if (m_currentGroup)
            setMaterialOf(m_currentGroup, material);
        return;
    }
    TmpObject* object = m_currentObject;
    if (!object->empty && object->material && material) {
        if (object->type == TmpObject::kFaceSet) {
            auto* fs = static_cast<TmpFaceSet*>(object);
            fs->runFirstFaces.push_back(fs->faceCount());
            fs->runMaterials.push_back(material);
            return;
        }
        // One library holds both, so equal names are the same material.
        if (object->material != material) {
            if (TmpObject* other = m_currentGroup->firstChildWithMaterial(material)) {
                m_currentObject = other;
                setMaterialOf(other, material);
                return;
            }
            newObject(object->type, "default");
        }
    }
    setMaterialOf(m_currentObject, material);
}

// ---- free-form geometry

bool OBJ2IlvoData::acceptNurbsType(int keywordId)
{
    return keywordId == OBJParser::kCstypeBspline || keywordId == OBJParser::kCstypeRatBspline;
}

void OBJ2IlvoData::setNurbsCDeg(int degree)
{
    m_uDegree = degree;
}

void OBJ2IlvoData::setNurbsPDeg(int uDegree, int vDegree)
{
    m_uDegree = uDegree;
    m_vDegree = vDegree;
}

void OBJ2IlvoData::startNurbsCurve(int type, float u0, float u1, int n, const int* v, const int*, const int*)
{
    if (n < 1 || !acceptNurbsType(type))
        return;
    newObject(type == OBJParser::kCstypeBspline ? TmpObject::kNonratNurbsCurve : TmpObject::kRatNurbsCurve,
              "default");
    auto* c = static_cast<TmpNurbs*>(m_currentObject);
    c->rangeStart = u0;
    c->rangeEnd = u1;
    c->degree = m_uDegree;
    int count = vertexCount();
    for (int i = 0; i < n; ++i)
        c->controlIndices.push_back(convert(v[i], count));
}

void OBJ2IlvoData::startNurbsPatch(int type, float s0, float s1, float t0, float t1, int n, const int* v,
                                   const int*, const int*)
{
    if (n < 1 || !acceptNurbsType(type))
        return;
    newObject(type == OBJParser::kCstypeBspline ? TmpObject::kNonratNurbsPatch : TmpObject::kRatNurbsPatch,
              "default");
    auto* p = static_cast<TmpNurbsPatch*>(m_currentObject);
    p->rangeStart = s0;
    p->rangeEnd = s1;
    p->vRangeStart = t0;
    p->vRangeEnd = t1;
    p->degree = m_uDegree;
    p->vDegree = m_vDegree;
    int count = vertexCount();
    for (int i = 0; i < n; ++i)
        p->controlIndices.push_back(convert(v[i], count));
}

void OBJ2IlvoData::startTrimCurve(int, int n, const int* v)
{
    if (n < 1)
        return;
    newObject(TmpObject::kTrimCurve, "default");
    auto* c = static_cast<TmpTrimCurve*>(m_currentObject);
    c->degree = m_uDegree;
    int count = paramVertexCount();
    for (int i = 0; i < n; ++i)
        c->controlIndices.push_back(convert(v[i], count));
}

void OBJ2IlvoData::setUKnots(int n, const float* knots)
{
    TmpObject* o = m_currentObject;
    if (!o || n < 0 || !(o->isCurve() || o->isPatch() || o->type == TmpObject::kTrimCurve))
        return;
    static_cast<TmpNurbs*>(o)->knots.assign(knots, knots + n);
}

void OBJ2IlvoData::setVKnots(int n, const float* knots)
{
    TmpObject* o = m_currentObject;
    if (!o || n < 0 || !o->isPatch())
        return;
    static_cast<TmpNurbsPatch*>(o)->vKnots.assign(knots, knots + n);
}

void OBJ2IlvoData::endTrimCurve()
{
    TmpObject* o = m_currentObject;
    if (!o || o->type != TmpObject::kTrimCurve)
        return;
    m_trimCurves.push_back(static_cast<TmpTrimCurve*>(o));
    if (m_currentGroup && !m_currentGroup->children.empty() && m_currentGroup->children.back() == o)
        m_currentGroup->removeLastChild();
    m_currentObject = nullptr;
}

void OBJ2IlvoData::beginTrimLoop()
{
    if (m_currentObject && m_currentObject->isPatch())
        static_cast<TmpNurbsPatch*>(m_currentObject)->trimLoops.push_back(0);
}

void OBJ2IlvoData::callTrim(double u0, double u1, int curve)
{
    if (!m_currentObject || !m_currentObject->isPatch())
        return;
    auto* p = static_cast<TmpNurbsPatch*>(m_currentObject);
    if (p->trimLoops.empty())
        return;
    int index = curve < 0 ? curve + int(m_trimCurves.size()) : curve - 1;
    if (index < 0)
        return;
    p->trimCurves.push_back(index);
    p->trimU0.push_back(u0);
    p->trimU1.push_back(u1);
    ++p->trimLoops.back();
}

TmpTrimCurve* OBJ2IlvoData::getTrimingCurve(int index) const
{
    return index >= 0 && std::size_t(index) < m_trimCurves.size() ? m_trimCurves[std::size_t(index)] : nullptr;
}

// ---- replay

int OBJ2IlvoData::replayDefaultUV()
{
    if (m_replayDefaultUV < 0) {
        addTextCoord(0.0f, 0.0f, 0.0f);
        m_replayDefaultUV = textCoordCount() - 1;
    }
    return m_replayDefaultUV;
}

void OBJ2IlvoData::translateMaterial(const Material& m)
{
    if (m.materialId == -1)
        return;
    if (m.textureId != -1) {
        static const float border[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        MatAff4f identity;
        m_format.imageFileItem(m.imageId, m.diffuseTexture.c_str());
        m_format.textureItem(m.textureId, 0, 0, 0, identity.data(), border, m.imageId, false, false, true);
        m_format.materialItem(m.materialId, m.name.c_str(), m.diffuse, m.diffuse, m.diffuse, m.specularExponent,
                              1.0f - m.dissolve, 1, &m.textureId);
    } else {
        m_format.materialItem(m.materialId, m.name.c_str(), m.diffuse, m.ambient, m.specular, m.specularExponent,
                              1.0f - m.dissolve, 0, nullptr);
    }
    if (m.materialDomainId != -1)
        m_format.materialDomain(m.materialDomainId, m.materialId, m.name.c_str());
}

// Face sets made ready on threads of their own while close saves the groups
// in order: the save of one overlaps the making ready of the next. Each is
// made ready once, by the first thread to claim it, largest first, or by the
// save when it comes to one no thread has claimed yet. The claims are kept
// here, not in the face sets, which the save frees as it goes.
class OBJ2IlvoData::Preparers {
public:
    Preparers(OBJ2IlvoData& data, bool objectVertices, bool dropUnused, int threads)
        : m_data(data), m_objectVertices(objectVertices), m_dropUnused(dropUnused)
    {
        for (const std::unique_ptr<TmpObject>& o : data.m_store)
            if (o && o->type == TmpObject::kFaceSet)
                m_sets.push_back(static_cast<TmpFaceSet*>(o.get()));
        if (m_sets.size() < 2 || threads < 2) {
            m_sets.clear();
            return;
        }
        std::stable_sort(m_sets.begin(), m_sets.end(), [](const TmpFaceSet* a, const TmpFaceSet* b) {
            return a->cornerCount() > b->cornerCount();
        });
        for (std::size_t i = 0; i < m_sets.size(); ++i)
            m_sets[i]->preparerSlot = i;
        m_states = std::make_unique<std::atomic<unsigned char>[]>(m_sets.size());
        // The saves append the default UV behind the file's own while the
        // threads read those: the room for it is made now, so that the list
        // does not move under them.
        data.m_textCoords.reserveMore(3);
        // The saving thread makes ready only what no other has claimed.
        const std::size_t helpers = std::min(std::size_t(threads) - 1, m_sets.size());
        m_scratches = std::vector<FaceSetScratch>(helpers);
        m_threads.reserve(helpers);
        // A system that will not start a thread gets the work done by fewer.
        try {
            for (std::size_t k = 0; k < helpers; ++k)
                m_threads.emplace_back([this, k] { work(m_scratches[k]); });
        } catch (const std::system_error&) {
        }
    }
    Preparers(const Preparers&) = delete;
    Preparers& operator=(const Preparers&) = delete;
    ~Preparers()
    {
        m_stop.store(true);
        for (std::thread& t : m_threads)
            t.join();
    }

    // True when faceSet is one of the face sets here.
    bool holds(const TmpFaceSet& faceSet) const
    {
        return faceSet.preparerSlot < m_sets.size() && m_sets[faceSet.preparerSlot] == &faceSet;
    }
    void await(TmpFaceSet& faceSet, FaceSetScratch& scratch)
    {
        const std::size_t slot = faceSet.preparerSlot;
        if (claim(slot)) {
            faceSet.prepare(m_data, m_objectVertices, m_dropUnused, scratch);
            m_states[slot].store(kDone);
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [&] { return m_states[slot].load() == kDone; });
    }

private:
    enum : unsigned char { kOpen, kClaimed, kDone };

    bool claim(std::size_t slot)
    {
        unsigned char open = kOpen;
        return m_states[slot].compare_exchange_strong(open, kClaimed);
    }
    void work(FaceSetScratch& scratch)
    {
        for (std::size_t i; !m_stop.load() && (i = m_next.fetch_add(1)) < m_sets.size();) {
            if (!claim(i))
                continue;
            m_sets[i]->prepare(m_data, m_objectVertices, m_dropUnused, scratch);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_states[i].store(kDone);
            }
            m_ready.notify_all();
        }
    }

    OBJ2IlvoData& m_data;
    bool m_objectVertices, m_dropUnused;
    std::vector<TmpFaceSet*> m_sets;
    std::unique_ptr<std::atomic<unsigned char>[]> m_states;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<FaceSetScratch> m_scratches;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_ready;
};

void OBJ2IlvoData::awaitReady(TmpFaceSet& faceSet, bool objectVertices, bool dropUnused)
{
    if (m_preparers && m_preparers->holds(faceSet))
        m_preparers->await(faceSet, m_scratch);
    else
        faceSet.prepare(*this, objectVertices, dropUnused, m_scratch);
}

void OBJ2IlvoData::close(MTLData* library, bool objectVertices, bool dropUnused, int threads)
{
    if (library)
        for (const auto& m : library->materials())
            translateMaterial(*m);
    endGroup();
    m_textCoordsBeforeReplay = textCoordCount();
    {
        Preparers preparers(*this, objectVertices, dropUnused, threads);
        struct InUse {
            Preparers*& slot;
            ~InUse() { slot = nullptr; }
        } inUse{m_preparers};
        m_preparers = &preparers;
        for (OBJGroup* g : m_groups)
            saveGroup(g, objectVertices, dropUnused);
    }
    m_groups.clear();
    m_topGroupByName.clear();
    m_currentGroup = nullptr;
    m_currentObject = nullptr;
}

void OBJ2IlvoData::error()
{
    endGroup();
}

void OBJ2IlvoData::saveShape(TmpObject* object, const std::string& name, bool objectVertices, bool dropUnused)
{
    m_format.beginShape(true, name.c_str());
    if (object->material)
        m_format.materialId(object->material->materialId);
    object->save(this, objectVertices, dropUnused);
    m_format.endShape();
}

// Iterative, so that a long group path cannot exhaust the stack.
void OBJ2IlvoData::saveGroup(OBJGroup* root, bool objectVertices, bool dropUnused)
{
    struct Frame {
        OBJGroup* group;
        std::size_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](OBJGroup* g) {
        if (g->material)
            m_format.materialId(g->material->materialId);
        if (g->children.empty()) {
            release(g);
            return;
        }
        if (g->children.size() == 1 && g->children[0]->type != TmpObject::kGroup) {
            TmpObject* only = g->children[0];
            saveShape(only, only->name, objectVertices, dropUnused);
            release(only);
            release(g);
            return;
        }
        m_format.beginGroup(int(g->children.size()), g->name.c_str());
        stack.push_back(Frame{g, 0});
    };
    enter(root);
    while (!stack.empty()) {
        OBJGroup* g = stack.back().group;
        std::size_t i = stack.back().next;
        if (i == g->children.size()) {
            m_format.endGroup();
            stack.pop_back();
            release(g);
            continue;
        }
        ++stack.back().next;
        TmpObject* child = g->children[i];
        if (child->type == TmpObject::kGroup) {
            enter(static_cast<OBJGroup*>(child));
            continue;
        }
        if (child->name == g->name)
            saveShape(child, g->name + "_" + std::to_string(i), objectVertices, dropUnused);
        else
            saveShape(child, child->name, objectVertices, dropUnused);
        release(child);
    }
}
