#include "OivSceneReader.h"

#include "IlvoFile.h"
#include "NoxServices.h"
#include "import/oiv/OivVRMLFormat.h"

#include <Inventor/SbLinear.h>
#include <Inventor/SbName.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPath.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLBox.h>
#include <Inventor/VRMLnodes/SoVRMLCone.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLCylinder.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedLineSet.h>
#include <Inventor/VRMLnodes/SoVRMLPointSet.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLSphere.h>
#include <Inventor/VRMLnodes/SoVRMLTextureCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/elements/SoCoordinateElement.h>
#include <Inventor/elements/SoProfileCoordinateElement.h>
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/misc/SoBase.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoFile.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoIndexedNurbsCurve.h>
#include <Inventor/nodes/SoIndexedNurbsSurface.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoLinearProfile.h>
#include <Inventor/nodes/SoMarkerSet.h>
#include <Inventor/nodes/SoNurbsCurve.h>
#include <Inventor/nodes/SoNurbsProfile.h>
#include <Inventor/nodes/SoNurbsSurface.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoIndexedPointSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoText2.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Coin3D's File node reads the file its name field gives while the scene is
// parsed (and again when the name changes): a path chosen by the file. This
// one keeps the field and reads nothing.
class NoxInertFile : public SoFile {
    SO_NODE_HEADER(NoxInertFile);

public:
    static void initClass() { SO_NODE_INIT_CLASS(NoxInertFile, SoFile, "File"); }
    static void* make() { return createInstance(); }
    NoxInertFile() { SO_NODE_CONSTRUCTOR(NoxInertFile); }

protected:
    ~NoxInertFile() override = default;
    SbBool readNamedFile(SoInput*) override
    {
        NoxSdkLog::out("OivSceneReader: File node \"%s\" not followed\n", name.getValue().getString());
        return TRUE;
    }
};

SO_NODE_SOURCE(NoxInertFile)

namespace {

// Coin3D's messages go to the host's log, a few per read.
int s_messagesLeft = 0;

void coinMessage(const SoError* error, void*)
{
    if (s_messagesLeft <= 0)
        return;
    --s_messagesLeft;
    NoxSdkLog::out("Coin3D: %s\n", error->getDebugString().getString());
}

// The text check below cuts names the ways Coin3D may, but Coin3D's own
// reading is the last word. The node it resolves a USE to is still being
// read exactly when nothing holds it yet: every finished node is held by its
// group, its field or the root the top level is read into. (A finished
// engine may be held by nothing, so only nodes are judged.) Such a lookup is
// answered with no node, so the read fails as for a name never defined,
// before the unfinished node has gained a holder it would later be released
// through a second time.
class GuardedInput : public SoInput {
public:
    SoBase* findReference(const SbName& name) const override
    {
        SoBase* base = SoInput::findReference(name);
        if (base && base->getRefCount() == 0 && base->isOfType(SoNode::getClassTypeId())) {
            NoxSdkLog::out("OivSceneReader: \"%s\" used inside its own definition\n", name.getString());
            return nullptr;
        }
        return base;
    }
};

// What the text must pass before Coin3D parses it: nesting of braces and
// brackets within the limit (Coin3D's parser recurses once per level), and no
// node used inside its own definition. Coin3D resolves such a USE to the
// unfinished node, and when the read then fails it releases that node twice
// while unwinding. A finished graph could not hold itself in any file a
// writer makes, so the file is refused before it is parsed.
bool textAcceptable(const char* text, std::size_t size, int limit)
{
    struct Definition {
        int bodyDepth = -1; // depth inside the node's braces; -1 once closed
    };
    std::unordered_map<std::string_view, std::size_t> latest; // name -> definitions index
    std::vector<Definition> definitions;
    std::vector<std::size_t> open; // definitions whose body has not closed
    std::size_t pending = SIZE_MAX; // a DEF whose '{' has not come yet
    enum { Plain, AfterDef, AfterUse } expect = Plain;
    int depth = 0;
    // Coin3D skips every C-locale blank between words, form feeds and
    // vertical tabs too: a "DEF" behind them is still a definition.
    auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    auto isDelimiter = [&](char c) {
        return isBlank(c) || c == ',' || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '#';
    };
    // Coin3D may read a name up to the next blank, quotes and number signs
    // in it too: up to there they start no string or comment.
    std::size_t nameEnd = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (i < nameEnd && (c == '#' || c == '"'))
            continue;
        // A name that starts with a quote is read as any other.
        const bool quotedName = c == '"' && expect != Plain;
        if (c == '#') {
            while (i < size && text[i] != '\n' && text[i] != '\r')
                ++i;
        } else if (c == '"' && !quotedName) {
            for (++i; i < size && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
        } else if (c == '{' || c == '[') {
            if (++depth > limit)
                return false;
            // Coin3D may skip what it cannot read between a name and its
            // node, so the definition waits for the next brace.
            if (c == '{' && pending != SIZE_MAX) {
                definitions[pending].bodyDepth = depth;
                open.push_back(pending);
                pending = SIZE_MAX;
            }
            expect = Plain;
        } else if (c == '}' || c == ']') {
            if (depth > 0)
                --depth;
            while (!open.empty() && definitions[open.back()].bodyDepth > depth) {
                definitions[open.back()].bodyDepth = -1;
                open.pop_back();
            }
            expect = Plain;
        } else if (!isDelimiter(c) || quotedName) {
            const std::size_t start = i;
            while (i + 1 < size && !isDelimiter(text[i + 1]))
                ++i;
            std::size_t nameStart = start;
            std::string_view word(text + start, i + 1 - start);
            if (expect == Plain) {
                // Coin3D reads a keyword as an identifier, so "DEF" or "USE"
                // followed by a byte no identifier takes is the keyword, and
                // the name starts at that byte.
                std::size_t n = 0;
                if (SbName::isIdentStartChar(word[0]))
                    for (n = 1; n < word.size() && SbName::isIdentChar(word[n]); ++n) {
                    }
                const std::string_view ident = word.substr(0, n);
                if (ident == "DEF") {
                    expect = AfterDef;
                } else if (ident == "USE") {
                    expect = AfterUse;
                    pending = SIZE_MAX;
                }
                if (expect == Plain || n == word.size())
                    continue;
                nameStart = start + n;
                word.remove_prefix(n);
            }
            // How Coin3D cuts a name out of the text depends on where it
            // reads it and on the bytes that follow: the run of name
            // characters the word starts with, the word up to our
            // delimiters, or up to the next blank. Every cut is a key,
            // and a use meets a definition when any of its keys does.
            // The last is cut at a length no name has, so that a text
            // without blanks costs no more than one with them.
            constexpr std::size_t kLongestKey = 256;
            std::string_view keys[3];
            std::size_t n = 0;
            while (n < word.size() && SbName::isBaseNameChar(word[n]))
                ++n;
            keys[0] = n > 0 ? word.substr(0, n) : word;
            keys[1] = word;
            std::size_t end = nameStart;
            while (end < size && end - nameStart < kLongestKey && !isBlank(text[end]))
                ++end;
            keys[2] = std::string_view(text + nameStart, end - nameStart);
            nameEnd = end;
            if (expect == AfterDef) {
                for (const std::string_view& k : keys)
                    latest[k] = definitions.size();
                pending = definitions.size();
                definitions.push_back({});
            } else {
                for (const std::string_view& k : keys) {
                    const auto found = latest.find(k);
                    if (found != latest.end() && definitions[found->second].bodyDepth >= 0) {
                        NoxSdkLog::out("OivSceneReader: \"%.*s\" used inside its own definition\n",
                                       int(keys[0].size()), keys[0].data());
                        return false;
                    }
                }
            }
            expect = Plain;
        }
    }
    return true;
}

// The node as a T, or null when it is none (or null).
template <class T>
const T* nodeAs(const SoNode* n)
{
    return n && n->isOfType(T::getClassTypeId()) ? static_cast<const T*>(n) : nullptr;
}

struct Coords {
    std::vector<float> xyz;
    int count() const { return int(xyz.size() / 3); }
};

// Face runs checked against the points (and the texture coordinates): a
// face with an index outside them is dropped, a texture index outside them
// drops the texture coordinates.
struct FaceRuns {
    std::vector<int> coords;
    std::vector<int> tex;
    int faces = 0;
    long long dropped = 0;
};

FaceRuns buildRuns(const int32_t* ci, int n, const int32_t* ti, int nt, int numPoints, int numTex, bool reverse)
{
    FaceRuns r;
    bool withTex = ti && nt >= n && numTex > 0;
    r.coords.reserve(std::size_t(n) + 1);
    int start = 0;
    while (start < n) {
        int end = start;
        while (end < n && ci[end] >= 0)
            ++end;
        // A run ends at -1; anything else negative is no index either.
        bool ok = end == n || ci[end] == -1;
        for (int k = start; k < end && ok; ++k)
            ok = ci[k] < numPoints;
        if (end > start && !ok)
            ++r.dropped;
        if (end > start && ok) {
            const std::size_t base = r.coords.size();
            for (int k = start; k < end; ++k) {
                r.coords.push_back(ci[k]);
                if (withTex) {
                    const int t = ti[k];
                    if (t < 0 || t >= numTex)
                        withTex = false;
                    r.tex.push_back(t);
                }
            }
            if (reverse) {
                std::reverse(r.coords.begin() + long(base), r.coords.end());
                if (withTex)
                    std::reverse(r.tex.begin() + long(base), r.tex.end());
            }
            r.coords.push_back(-1);
            if (withTex)
                r.tex.push_back(-1);
            ++r.faces;
        }
        start = end + 1;
    }
    if (!withTex)
        r.tex.clear();
    return r;
}

// Tessellation setting of a B-rep from the complexity in effect: the
// inverse of the value the Inventor writer gives a setting.
int tessellationFrom(float complexity)
{
    const double c = std::clamp(double(complexity), 0.0, 1.0);
    const double n = 1.0 + 14.0 * std::pow(2.0 * c, 1.0 / 0.3012048304080963);
    return int(std::clamp(std::lround(n), 1L, 64L));
}

class Walker {
public:
    explicit Walker(OivVRMLFormat& format) : m_f(format) {}

    void run(SoNode* root)
    {
        SoCallbackAction a;
        a.addPreCallback(SoGroup::getClassTypeId(), preGroup, this);
        a.addPostCallback(SoGroup::getClassTypeId(), postGroup, this);
        a.addPreCallback(SoShape::getClassTypeId(), preShape, this);
        a.addPostCallback(SoShape::getClassTypeId(), postShape, this);
        // Called only for shapes whose pre-callback let them go on: never
        // for NURBS, whose tessellation needs a GL context.
        a.addTriangleCallback(SoShape::getClassTypeId(), triangle, this);
        a.addPreCallback(SoCamera::getClassTypeId(), preCamera, this);
        a.addPreCallback(SoVRMLViewpoint::getClassTypeId(), preViewpoint, this);
        a.apply(root);
        if (m_skipped > 0)
            NoxSdkLog::out("OivSceneReader: %lld shapes without surfaces, curves or lines not taken\n", m_skipped);
        if (m_pruned > 0)
            NoxSdkLog::out("OivSceneReader: %lld groups inside themselves or nested too deep not entered\n",
                           m_pruned);
        // Groups a stopped walk left open are closed.
        for (auto it = m_path.rbegin(); it != m_path.rend(); ++it)
            if (it->entered && isGroup(it->node))
                m_f.endGroup();
        if (m_collecting)
            m_f.endShape();
        if (m_droppedFaces > 0)
            NoxSdkLog::out("OivSceneReader: %lld faces with indices outside their coordinates dropped\n",
                           m_droppedFaces);
    }

private:
    using Response = SoCallbackAction::Response;

    // Named grouping nodes become groups; the many unnamed ones that only
    // scope state add nothing the scene keeps.
    static bool isGroup(const SoNode* node) { return node->getName().getLength() > 0; }

    // Coin3D lets a node hold itself (a USE inside its own DEF) and shares
    // nodes freely: a group already on the path is not entered again, the
    // walk goes no deeper than the reader's nesting limit, and it stops
    // after a budget of visits (shared nodes doubling at every level would
    // never end).
    static Response preGroup(void* self, SoCallbackAction*, const SoNode* node)
    {
        auto* w = static_cast<Walker*>(self);
        if (!w->visit())
            return SoCallbackAction::ABORT;
        const bool enter = int(w->m_path.size()) < OivSceneReader::kMaxDepth && !w->m_onPath.count(node);
        w->m_path.push_back({node, enter});
        if (!enter) {
            ++w->m_pruned;
            return SoCallbackAction::PRUNE;
        }
        w->m_onPath.insert(node);
        if (isGroup(node))
            w->m_f.beginGroup(static_cast<const SoGroup*>(node)->getNumChildren(), node->getName().getString());
        return SoCallbackAction::CONTINUE;
    }

    static Response postGroup(void* self, SoCallbackAction*, const SoNode* node)
    {
        auto* w = static_cast<Walker*>(self);
        if (w->m_path.empty() || w->m_path.back().node != node)
            return SoCallbackAction::CONTINUE;
        const bool entered = w->m_path.back().entered;
        w->m_path.pop_back();
        if (entered) {
            w->m_onPath.erase(node);
            if (isGroup(node))
                w->m_f.endGroup();
        }
        return SoCallbackAction::CONTINUE;
    }

    bool visit()
    {
        if (++m_visits <= kMaxVisits)
            return true;
        if (!m_aborted)
            NoxSdkLog::out("OivSceneReader: more than %lld nodes to walk; the rest is not read\n", kMaxVisits);
        m_aborted = true;
        return false;
    }

    static Response preCamera(void* self, SoCallbackAction*, const SoNode* node)
    {
        const auto* c = static_cast<const SoCamera*>(node);
        static_cast<Walker*>(self)->viewpoint(c->position.getValue(), c->orientation.getValue(), 0.0f);
        return SoCallbackAction::CONTINUE;
    }

    static Response preViewpoint(void* self, SoCallbackAction*, const SoNode* node)
    {
        const auto* v = static_cast<const SoVRMLViewpoint*>(node);
        static_cast<Walker*>(self)->viewpoint(v->position.getValue(), v->orientation.getValue(),
                                              v->fieldOfView.getValue());
        return SoCallbackAction::CONTINUE;
    }

    // The orientation as an axis and an angle.
    void viewpoint(const SbVec3f& position, const SbRotation& rotation, float fieldOfView)
    {
        SbVec3f axis;
        float angle = 0.0f;
        rotation.getValue(axis, angle);
        const float orientation[4] = {axis[0], axis[1], axis[2], angle};
        m_f.setViewpoint(position.getValue(), orientation, fieldOfView);
    }

    static Response preShape(void* self, SoCallbackAction* a, const SoNode* node)
    {
        auto* w = static_cast<Walker*>(self);
        if (!w->visit())
            return SoCallbackAction::ABORT;
        return w->shape(*a, *static_cast<const SoShape*>(node));
    }

    static Response postShape(void* self, SoCallbackAction*, const SoNode*)
    {
        auto* w = static_cast<Walker*>(self);
        if (w->m_collecting) {
            w->m_collecting = false;
            w->flushTriangles();
            w->m_f.endShape();
        }
        return SoCallbackAction::CONTINUE;
    }

    static void triangle(void* self, SoCallbackAction*, const SoPrimitiveVertex* v1, const SoPrimitiveVertex* v2,
                         const SoPrimitiveVertex* v3)
    {
        auto* w = static_cast<Walker*>(self);
        if (!w->m_collecting)
            return;
        for (const SoPrimitiveVertex* v : {v1, v2, v3})
            w->m_triIndices.push_back(w->weld(v->getPoint(), v->getTextureCoords()));
        w->m_triIndices.push_back(-1);
    }

    int weld(const SbVec3f& p, const SbVec4f& t)
    {
        float key[5] = {p[0], p[1], p[2], t[0], t[1]};
        std::string bits(reinterpret_cast<const char*>(key), sizeof key);
        auto [it, added] = m_weld.emplace(std::move(bits), int(m_triPoints.size() / 3));
        if (added) {
            m_triPoints.insert(m_triPoints.end(), key, key + 3);
            m_triUVs.insert(m_triUVs.end(), key + 3, key + 5);
        }
        return it->second;
    }

    void flushTriangles()
    {
        const int n = int(m_triIndices.size());
        if (n > 0)
            m_f.addIndexedFaceSet(n / 4, int(m_triPoints.size() / 3), m_triPoints.data(), nullptr, m_triUVs.data(),
                                  n, m_triIndices.data(), nullptr, m_triIndices.data());
        m_triPoints.clear();
        m_triUVs.clear();
        m_triIndices.clear();
        m_weld.clear();
    }

    // The shape's own name, else the name of the VRML Shape holding it.
    static const char* shapeName(SoCallbackAction& a, const SoShape& s)
    {
        if (s.getName().getLength() > 0)
            return s.getName().getString();
        // The path may end at the shape or at the node traversing it.
        const SoPath* path = a.getCurPath();
        if (path && path->getLength() >= 1) {
            const int up = path->getTail() == &s ? 1 : 0;
            if (path->getLength() > up) {
                const SoNode* parent = path->getNodeFromTail(up);
                if (parent->isOfType(SoVRMLShape::getClassTypeId()))
                    return parent->getName().getString();
            }
        }
        return "";
    }

    void openShape(SoCallbackAction& a, const char* name)
    {
        m_f.beginShape(true, name);
        const SbMatrix& m = a.getModelMatrix();
        m_f.setTransform(m[0]);
        SbColor ambient, diffuse, specular, emission;
        float shininess = 0.0f, transparency = 0.0f;
        a.getMaterial(ambient, diffuse, specular, emission, shininess, transparency, 0);
        m_f.setMaterial(ambient.getValue(), diffuse.getValue(), specular.getValue(), emission.getValue(), shininess,
                        transparency);
    }

    // Coordinates of an Inventor vertex shape: its vertex property, else
    // the coordinates in the state (homogeneous ones divided out).
    static Coords vertexCoords(SoCallbackAction& a, const SoVertexShape& s)
    {
        Coords c;
        const auto* vp = nodeAs<SoVertexProperty>(s.vertexProperty.getValue());
        if (vp && vp->vertex.getNum() > 0) {
            const SbVec3f* v = vp->vertex.getValues(0);
            c.xyz.assign(v[0].getValue(), v[0].getValue() + 3 * std::size_t(vp->vertex.getNum()));
            return c;
        }
        const int n = a.getNumCoordinates();
        const SoCoordinateElement* e = SoCoordinateElement::getInstance(a.getState());
        c.xyz.resize(std::size_t(std::max(n, 0)) * 3);
        for (int i = 0; i < n; ++i) {
            SbVec3f p;
            if (e->is3D()) {
                p = a.getCoordinate3(i);
            } else {
                const SbVec4f& h = a.getCoordinate4(i);
                p = h[3] != 0.0f ? SbVec3f(h[0] / h[3], h[1] / h[3], h[2] / h[3]) : SbVec3f(h[0], h[1], h[2]);
            }
            std::copy(p.getValue(), p.getValue() + 3, c.xyz.begin() + 3 * long(i));
        }
        return c;
    }

    static std::vector<float> vertexTexCoords(SoCallbackAction& a, const SoVertexShape& s)
    {
        const auto* vp = nodeAs<SoVertexProperty>(s.vertexProperty.getValue());
        std::vector<float> uv;
        if (vp && vp->texCoord.getNum() > 0) {
            const SbVec2f* t = vp->texCoord.getValues(0);
            uv.assign(t[0].getValue(), t[0].getValue() + 2 * std::size_t(vp->texCoord.getNum()));
            return uv;
        }
        const int n = a.getNumTextureCoordinates();
        uv.reserve(std::size_t(std::max(n, 0)) * 2);
        for (int i = 0; i < n; ++i) {
            const SbVec2f& t = a.getTextureCoordinate2(i);
            uv.push_back(t[0]);
            uv.push_back(t[1]);
        }
        return uv;
    }

    void faceRuns(Coords& c, std::vector<float> uv, const SoMFInt32& coordIndex, const SoMFInt32& texIndex,
                  bool reverse)
    {
        const int n = coordIndex.getNum();
        const int32_t* ci = n ? coordIndex.getValues(0) : nullptr;
        // Without their own indices, texture coordinates follow the points'.
        const bool ownTex = texIndex.getNum() > 0 && !(texIndex.getNum() == 1 && texIndex[0] == -1);
        const int32_t* ti = ownTex ? texIndex.getValues(0) : ci;
        const int nt = ownTex ? texIndex.getNum() : n;
        FaceRuns r = buildRuns(ci, n, ti, nt, c.count(), int(uv.size() / 2), reverse);
        m_droppedFaces += r.dropped;
        // The interface takes one pair per point: pad whichever is shorter
        // (extra points are copies of the first, used by no face).
        if (!r.tex.empty()) {
            const int points = c.count(), pairs = int(uv.size() / 2);
            if (pairs < points)
                uv.resize(std::size_t(points) * 2, 0.0f);
            for (int k = points; k < pairs; ++k)
                c.xyz.insert(c.xyz.end(), c.xyz.begin(), c.xyz.begin() + 3);
        }
        m_f.addIndexedFaceSet(r.faces, c.count(), c.xyz.data(), nullptr, r.tex.empty() ? nullptr : uv.data(),
                              int(r.coords.size()), r.coords.data(), nullptr,
                              r.tex.empty() ? nullptr : r.tex.data());
    }

    void indexedLines(SoCallbackAction& a, const char* name, const Coords& c, const SoMFInt32& coordIndex)
    {
        const int n = coordIndex.getNum();
        std::vector<int> run;
        for (int start = 0; start < n;) {
            int end = start;
            while (end < n && coordIndex[end] != -1)
                ++end;
            run.assign(coordIndex.getValues(start), coordIndex.getValues(0) + end);
            run.push_back(-1);
            if (end > start) {
                openShape(a, name);
                m_f.addIndexedLine(c.count(), c.xyz.data(), run.data(), false);
                m_f.endShape();
            }
            start = end + 1;
        }
    }

    // Control values of the coordinates in the state: three floats each,
    // or four (homogeneous) when they are rational.
    static std::vector<float> controlValues(SoCallbackAction& a, bool& rational)
    {
        const int n = a.getNumCoordinates();
        rational = !SoCoordinateElement::getInstance(a.getState())->is3D();
        std::vector<float> v;
        v.reserve(std::size_t(std::max(n, 0)) * (rational ? 4 : 3));
        for (int i = 0; i < n; ++i) {
            const float* p = rational ? a.getCoordinate4(i).getValue() : a.getCoordinate3(i).getValue();
            v.insert(v.end(), p, p + (rational ? 4 : 3));
        }
        return v;
    }

    void nurbsCurve(SoCallbackAction& a, const SoShape& s)
    {
        bool rational = false;
        const std::vector<float> values = controlValues(a, rational);
        const int available = int(values.size() / (rational ? 4 : 3));
        const bool indexed = s.isOfType(SoIndexedNurbsCurve::getClassTypeId());
        const SoSFInt32& count = indexed ? static_cast<const SoIndexedNurbsCurve&>(s).numControlPoints
                                         : static_cast<const SoNurbsCurve&>(s).numControlPoints;
        const SoMFFloat& knots = indexed ? static_cast<const SoIndexedNurbsCurve&>(s).knotVector
                                         : static_cast<const SoNurbsCurve&>(s).knotVector;
        const int n = count.getValue();
        const int k = knots.getNum();
        if (n < 1 || k - n - 1 < 1) {
            ++m_skipped;
            return;
        }
        openShape(a, shapeName(a, s));
        if (!indexed) {
            if (n <= available)
                m_f.addNurbsCurve(5, rational, k - n - 1, n, values.data(), k, knots.getValues(0));
            else
                ++m_skipped;
        } else {
            const SoMFInt32& ci = static_cast<const SoIndexedNurbsCurve&>(s).coordIndex;
            const int stride = rational ? 4 : 3;
            std::vector<int> valueIndices;
            bool ok = ci.getNum() >= n;
            for (int i = 0; ok && i < n; ++i) {
                ok = ci[i] >= 0 && ci[i] < available;
                for (int c = 0; ok && c < stride; ++c)
                    valueIndices.push_back(ci[i] * stride + c);
            }
            if (ok)
                m_f.addIndexedNurbsCurve(5, rational, k - n - 1, n, values.data(), valueIndices.data(), k,
                                         knots.getValues(0));
            else
                ++m_skipped;
        }
        m_f.endShape();
    }

    struct TrimCurve {
        bool rational = false;
        int degree = 1;
        std::vector<float> knots;
        std::vector<float> values; // x, y, w per point
    };

    // The profiles in the state as loops of trim curves.
    static std::vector<std::vector<TrimCurve>> trimLoops(SoCallbackAction& a)
    {
        std::vector<std::vector<TrimCurve>> loops;
        const SoNodeList& profiles = a.getProfile();
        const SoProfileCoordinateElement* pce = SoProfileCoordinateElement::getInstance(a.getState());
        const int num = pce->getNum();
        const bool twoD = pce->is2D();
        for (int p = 0; p < profiles.getLength(); ++p) {
            const auto* profile = static_cast<const SoProfile*>(profiles[p]);
            TrimCurve t;
            t.rational = !twoD;
            const int n = profile->index.getNum();
            bool ok = n >= 2;
            for (int i = 0; ok && i < n; ++i) {
                const int j = profile->index[i];
                ok = j >= 0 && j < num;
                if (!ok)
                    break;
                if (twoD) {
                    const SbVec2f& q = pce->get2(j);
                    t.values.insert(t.values.end(), {q[0], q[1], 1.0f});
                } else {
                    const SbVec3f& q = pce->get3(j);
                    t.values.insert(t.values.end(), {q[0], q[1], q[2]});
                }
            }
            if (profile->isOfType(SoNurbsProfile::getClassTypeId())) {
                const SoMFFloat& kv = static_cast<const SoNurbsProfile*>(profile)->knotVector;
                t.knots.assign(kv.getValues(0), kv.getValues(0) + kv.getNum());
                t.degree = kv.getNum() - n - 1;
                ok = ok && t.degree >= 1;
            } else {
                // A linear profile: degree 1, a knot per point, the ends doubled.
                t.knots.push_back(0.0f);
                for (int i = 0; i < n; ++i)
                    t.knots.push_back(float(i));
                t.knots.push_back(float(n - 1));
            }
            if (!ok) {
                NoxSdkLog::out("OivSceneReader: profile curve outside its coordinates dropped\n");
                continue;
            }
            const int linkage = profile->linkage.getValue();
            if (linkage == SoProfile::START_FIRST)
                loops.clear();
            if (linkage != SoProfile::ADD_TO_CURRENT || loops.empty())
                loops.emplace_back();
            loops.back().push_back(std::move(t));
        }
        return loops;
    }

    void nurbsSurface(SoCallbackAction& a, const SoShape& s)
    {
        bool rational = false;
        const std::vector<float> values = controlValues(a, rational);
        const int available = int(values.size() / (rational ? 4 : 3));
        const auto* ix = nodeAs<SoIndexedNurbsSurface>(&s);
        const auto* plain = nodeAs<SoNurbsSurface>(&s);
        const bool indexed = ix != nullptr;
        const int nu = indexed ? ix->numUControlPoints.getValue() : plain->numUControlPoints.getValue();
        const int nv = indexed ? ix->numVControlPoints.getValue() : plain->numVControlPoints.getValue();
        const SoMFFloat& uk = indexed ? ix->uKnotVector : plain->uKnotVector;
        const SoMFFloat& vk = indexed ? ix->vKnotVector : plain->vKnotVector;
        const long long count = (long long)nu * nv;
        bool ok = nu >= 1 && nv >= 1 && uk.getNum() - nu - 1 >= 1 && vk.getNum() - nv - 1 >= 1;
        if (ok && indexed) {
            ok = ix->coordIndex.getNum() >= count;
            for (long long k = 0; ok && k < count; ++k)
                ok = ix->coordIndex[int(k)] >= 0 && ix->coordIndex[int(k)] < available;
        } else if (ok) {
            ok = count <= available;
        }
        if (!ok) {
            ++m_skipped;
            return;
        }
        const auto loops = trimLoops(a);
        openShape(a, shapeName(a, s));
        m_f.beginBrep(tessellationFrom(a.getComplexity()));
        m_f.beginBrepTrimLoops(int(loops.size()));
        for (const auto& loop : loops) {
            m_f.brepTrimLoop(int(loop.size()));
            for (const TrimCurve& t : loop) {
                std::vector<float> knots = t.knots, v = t.values;
                m_f.brepTrimCurve(0, t.rational, t.degree, int(knots.size()), knots.data(), int(v.size() / 3),
                                  v.data());
            }
        }
        const int uDegree = uk.getNum() - nu - 1, vDegree = vk.getNum() - nv - 1;
        if (indexed)
            m_f.addIndexedNurbsSurface(rational, uDegree, vDegree, nu, nv, values.data(), ix->coordIndex.getValues(0),
                                       uk.getNum(), uk.getValues(0), vk.getNum(), vk.getValues(0));
        else
            m_f.addNurbsSurface(rational, uDegree, vDegree, nu, nv, values.data(), uk.getNum(), uk.getValues(0),
                                vk.getNum(), vk.getValues(0));
        m_f.endBrepTrimLoops();
        m_f.endBrep();
        m_f.endShape();
    }

    // Offers a primitive; false when the format refused it.
    bool primitive(const SoShape& s)
    {
        static const float centre[3] = {0.0f, 0.0f, 0.0f};
        if (s.isOfType(SoCube::getClassTypeId())) {
            const auto& c = static_cast<const SoCube&>(s);
            return m_f.addCube(centre, c.width.getValue(), c.height.getValue(), c.depth.getValue());
        }
        if (s.isOfType(SoVRMLBox::getClassTypeId())) {
            const SbVec3f& size = static_cast<const SoVRMLBox&>(s).size.getValue();
            return m_f.addCube(centre, size[0], size[1], size[2]);
        }
        if (s.isOfType(SoSphere::getClassTypeId()))
            return m_f.addSphere(centre, static_cast<const SoSphere&>(s).radius.getValue(), 0, 0);
        if (s.isOfType(SoVRMLSphere::getClassTypeId()))
            return m_f.addSphere(centre, static_cast<const SoVRMLSphere&>(s).radius.getValue(), 0, 0);
        if (s.isOfType(SoCylinder::getClassTypeId())) {
            const auto& c = static_cast<const SoCylinder&>(s);
            return m_f.addCylinder(centre, c.parts.getValue(), c.radius.getValue(), c.height.getValue(), 0, 0, true);
        }
        if (s.isOfType(SoVRMLCylinder::getClassTypeId())) {
            const auto& c = static_cast<const SoVRMLCylinder&>(s);
            return m_f.addCylinder(centre, 0, c.radius.getValue(), c.height.getValue(), 0, 0, c.top.getValue());
        }
        if (s.isOfType(SoCone::getClassTypeId())) {
            const auto& c = static_cast<const SoCone&>(s);
            return m_f.addCone(centre, c.parts.getValue(), c.bottomRadius.getValue(), c.height.getValue(), 0, 0,
                               true);
        }
        if (s.isOfType(SoVRMLCone::getClassTypeId())) {
            const auto& c = static_cast<const SoVRMLCone&>(s);
            return m_f.addCone(centre, 0, c.bottomRadius.getValue(), c.height.getValue(), 0, 0,
                               c.bottom.getValue());
        }
        return false;
    }

    Response shape(SoCallbackAction& a, const SoShape& s)
    {
        const char* name = shapeName(a, s);
        if (s.isOfType(SoNurbsCurve::getClassTypeId()) || s.isOfType(SoIndexedNurbsCurve::getClassTypeId())) {
            nurbsCurve(a, s);
            return SoCallbackAction::PRUNE;
        }
        if (s.isOfType(SoNurbsSurface::getClassTypeId()) || s.isOfType(SoIndexedNurbsSurface::getClassTypeId())) {
            nurbsSurface(a, s);
            return SoCallbackAction::PRUNE;
        }
        if (s.isOfType(SoVRMLIndexedFaceSet::getClassTypeId())) {
            const auto& f = static_cast<const SoVRMLIndexedFaceSet&>(s);
            Coords c;
            if (const auto* co = nodeAs<SoVRMLCoordinate>(f.coord.getValue()))
                if (co->point.getNum() > 0)
                    c.xyz.assign(co->point.getValues(0)[0].getValue(),
                                 co->point.getValues(0)[0].getValue() + 3 * std::size_t(co->point.getNum()));
            std::vector<float> uv;
            if (const auto* t = nodeAs<SoVRMLTextureCoordinate>(f.texCoord.getValue()))
                if (t->point.getNum() > 0)
                    uv.assign(t->point.getValues(0)[0].getValue(),
                              t->point.getValues(0)[0].getValue() + 2 * std::size_t(t->point.getNum()));
            openShape(a, name);
            faceRuns(c, std::move(uv), f.coordIndex, f.texCoordIndex, !f.ccw.getValue());
            m_f.endShape();
            return SoCallbackAction::PRUNE;
        }
        if (s.isOfType(SoIndexedFaceSet::getClassTypeId())) {
            const auto& f = static_cast<const SoIndexedFaceSet&>(s);
            Coords c = vertexCoords(a, f);
            openShape(a, name);
            faceRuns(c, vertexTexCoords(a, f), f.coordIndex, f.textureCoordIndex,
                     a.getVertexOrdering() == SoShapeHints::CLOCKWISE);
            m_f.endShape();
            return SoCallbackAction::PRUNE;
        }
        if (s.isOfType(SoFaceSet::getClassTypeId())) {
            const auto& f = static_cast<const SoFaceSet&>(s);
            const Coords c = vertexCoords(a, f);
            const int start = std::max(0, int(f.startIndex.getValue()));
            const int points = std::max(0, c.count() - start);
            std::vector<int> counts;
            long long used = 0;
            for (int k = 0; k < f.numVertices.getNum(); ++k) {
                int v = f.numVertices[k];
                if (v == -1)
                    v = int(std::max(0LL, points - used));
                if (v < 0 || used + v > points)
                    break;
                used += v;
                counts.push_back(v);
            }
            m_droppedFaces += f.numVertices.getNum() - int(counts.size());
            openShape(a, name);
            m_f.addFaceSet(int(counts.size()), points, points ? c.xyz.data() + 3 * std::size_t(start) : nullptr,
                           nullptr, nullptr, counts.data());
            m_f.endShape();
            return SoCallbackAction::PRUNE;
        }
        if (s.isOfType(SoVRMLIndexedLineSet::getClassTypeId())) {
            const auto& l = static_cast<const SoVRMLIndexedLineSet&>(s);
            Coords c;
            if (const auto* co = nodeAs<SoVRMLCoordinate>(l.coord.getValue()))
                if (co->point.getNum() > 0)
                    c.xyz.assign(co->point.getValues(0)[0].getValue(),
                                 co->point.getValues(0)[0].getValue() + 3 * std::size_t(co->point.getNum()));
            indexedLines(a, name, c, l.coordIndex);
            return SoCallbackAction::PRUNE;
        }
        if (s.isOfType(SoIndexedLineSet::getClassTypeId())) {
            const auto& l = static_cast<const SoIndexedLineSet&>(s);
            indexedLines(a, name, vertexCoords(a, l), l.coordIndex);
            return SoCallbackAction::PRUNE;
        }
        if (s.isOfType(SoLineSet::getClassTypeId())) {
            const auto& l = static_cast<const SoLineSet&>(s);
            const Coords c = vertexCoords(a, l);
            long long at = std::max(0, int(l.startIndex.getValue()));
            for (int k = 0; k < l.numVertices.getNum(); ++k) {
                long long v = l.numVertices[k];
                if (v == -1)
                    v = c.count() - at;
                if (v < 0 || at + v > c.count())
                    break;
                if (v >= 2) {
                    openShape(a, name);
                    m_f.addLine(int(v), c.xyz.data() + 3 * at, false);
                    m_f.endShape();
                }
                at += v;
            }
            return SoCallbackAction::PRUNE;
        }
        if (s.isOfType(SoPointSet::getClassTypeId()) || s.isOfType(SoVRMLPointSet::getClassTypeId()) ||
            s.isOfType(SoIndexedPointSet::getClassTypeId()) || s.isOfType(SoText2::getClassTypeId())) {
            ++m_skipped;
            return SoCallbackAction::PRUNE;
        }
        // Primitives the format refuses, and every other surface, go as
        // the triangles Coin3D generates for them.
        openShape(a, name);
        if (primitive(s)) {
            m_f.endShape();
            return SoCallbackAction::PRUNE;
        }
        m_collecting = true;
        return SoCallbackAction::CONTINUE;
    }

    static constexpr long long kMaxVisits = 1LL << 18;

    struct Step {
        const SoNode* node;
        bool entered;
    };

    OivVRMLFormat& m_f;
    std::vector<Step> m_path;
    std::unordered_set<const SoNode*> m_onPath;
    long long m_visits = 0;
    long long m_pruned = 0;
    bool m_aborted = false;
    bool m_collecting = false;
    std::vector<float> m_triPoints;
    std::vector<float> m_triUVs;
    std::vector<int> m_triIndices;
    std::unordered_map<std::string, int> m_weld;
    long long m_skipped = 0;
    long long m_droppedFaces = 0;
};

// Coin3D reads a USE inside its own DEF as the node holding itself: a cycle
// no traversal ends and no reference count frees. The edge back to the
// node is removed, once per cycle, in one pass over the distinct groups.
long long breakCycles(SoGroup* root)
{
    enum : char { OnPath = 1, Done = 2 };
    std::unordered_map<const SoNode*, char> state;
    struct Frame {
        SoGroup* group;
        int next;
    };
    std::vector<Frame> stack{{root, 0}};
    state[root] = OnPath;
    long long removed = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.group->getNumChildren()) {
            state[f.group] = Done;
            stack.pop_back();
            continue;
        }
        SoNode* child = f.group->getChild(f.next);
        if (!child->isOfType(SoGroup::getClassTypeId())) {
            ++f.next;
            continue;
        }
        char& st = state[child];
        if (st == OnPath) {
            f.group->removeChild(f.next);
            ++removed;
        } else if (st == Done) {
            ++f.next;
        } else {
            st = OnPath;
            ++f.next;
            stack.push_back({static_cast<SoGroup*>(child), 0});
        }
    }
    return removed;
}

} // namespace

void OivSceneReader::initCoin()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SoDB::init();
        NoxInertFile::initClass();
        SoType::overrideType(SoFile::getClassTypeId(), NoxInertFile::make);
        // Images named by a VRML file are fetched only when rendered.
        SoVRMLImageTexture::setDelayFetchURL(TRUE);
        SoReadError::setHandlerCallback(coinMessage, nullptr);
        SoDebugError::setHandlerCallback(coinMessage, nullptr);
        SoError::setHandlerCallback(coinMessage, nullptr);
        // Coin3D's global state lives to the end of the process; released
        // there, it leaves nothing a leak check would take for ours.
        std::atexit([] { SoDB::finish(); });
    });
}

OivSceneReader::OivSceneReader()
{
    initCoin();
}

OivSceneReader::~OivSceneReader()
{
    release();
}

void OivSceneReader::release()
{
    if (m_root)
        m_root->unref();
    m_root = nullptr;
    m_dialect = Unknown;
}

bool OivSceneReader::readFile(const char* path)
{
    release();
    m_error.clear();
    struct stat st;
    // Only regular files: a FIFO or a device would block or never end.
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = IlvoFile::kMsgCannotOpen;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        m_error = IlvoFile::kMsgCannotOpen;
        return false;
    }
    return readBuffer(bytes.data(), bytes.size());
}

bool OivSceneReader::readBuffer(const void* data, std::size_t size)
{
    release();
    m_error.clear();
    const char* text = static_cast<const char*>(data);
    // Coin3D keeps the buffer during the read only; an empty one is no file.
    std::string copy(text ? text : "", text ? size : 0);
    GuardedInput in;
    in.setBuffer(copy.data(), copy.size());
    return readFrom(in, copy.data(), copy.size());
}

bool OivSceneReader::readFrom(SoInput& in, const char* text, std::size_t size)
{
    s_messagesLeft = 8;
    // Coin3D takes a buffer without a header line for Inventor; a file
    // must say what it is.
    const bool header = (size >= 9 && std::memcmp(text, "#Inventor", 9) == 0) ||
                        (size >= 5 && std::memcmp(text, "#VRML", 5) == 0);
    if (!header || !in.isValidFile()) {
        m_error = IlvoFile::kMsgNotValid;
        return false;
    }
    // Every guard against what crashes Coin3D's parser works on the text, so
    // a binary file, whose structure only that parser knows, is not read.
    if (in.isBinary()) {
        NoxSdkLog::out("OivSceneReader: binary Inventor files are not read\n");
        m_error = IlvoFile::kMsgNotValid;
        return false;
    }
    if (!textAcceptable(text, size, kMaxDepth)) {
        m_error = IlvoFile::kMsgNotValid;
        return false;
    }
    const Dialect dialect = in.isFileVRML2() ? VRML2 : in.isFileVRML1() ? VRML1 : Inventor;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root) {
        m_error = IlvoFile::kMsgNotValid;
        return false;
    }
    root->ref();
    if (const long long removed = breakCycles(root))
        NoxSdkLog::out("OivSceneReader: %lld groups that held themselves cut loose\n", removed);
    m_root = root;
    m_dialect = dialect;
    return true;
}

bool OivSceneReader::feed(OivVRMLFormat& format)
{
    if (!m_root)
        return false;
    Walker walker(format);
    walker.run(m_root);
    return true;
}

bool OivSceneReader::importFile(const char* path, OivVRMLFormat& format)
{
    return readFile(path) && feed(format);
}
