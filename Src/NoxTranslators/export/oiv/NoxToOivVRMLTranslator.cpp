/*
 * Supplies what the scene-graph dialects share: identifiers, DEF and USE names, bracket levels,
 * index lists, and transform and material nodes. takeDefName makes a unique name and files it
 * under the pending instance index; separatorEndInstance looks that index up to write its USE.
 * Both separator begin methods reset the index to -1, so instanceIndex has to come after them and
 * before the DEF or USE that needs it. A group's own DEF waits for flushGroup, which runs at its
 * first nested group or instance, or at its end. The level stack decides how many brackets close.
 */
#include "NoxToOivVRMLTranslator.h"

#include "NoxFaceSetCheck.h"

#include "NoxServices.h"

#include <cmath>
#include <cstring>

namespace {

bool isSyntax(unsigned char c)
{
    // strchr also finds the terminating zero, but c <= 0x20 has already answered for that. Bytes
    // from 0x80 up pass, so multi-byte characters survive.
    return c <= 0x20 || c == 0x7F || std::strchr("{}[]\"'#,\\.+", c) != nullptr;
}

} // namespace

NoxToOivVRMLTranslator::NoxToOivVRMLTranslator() = default;
NoxToOivVRMLTranslator::~NoxToOivVRMLTranslator() = default;

bool NoxToOivVRMLTranslator::instanceIndex(int index)
{
    m_pendingIndex = index;
    return true;
}

const char* NoxToOivVRMLTranslator::replaceWhiteSpace(char* name) const
{
    if (name)
        for (char* p = name; *p; ++p)
            if (isSyntax((unsigned char)*p))
                *p = '_';
    return name;
}

std::string NoxToOivVRMLTranslator::identifier(const char* name) const
{
    std::string s(name ? name : "");
    replaceWhiteSpace(s.data());
    // Runs after the replacement, so "3 box" becomes "3_box" and then "_3_box". A leading '+' is
    // already '_' by now, which leaves digits and '-' to test.
    if (!s.empty() && ((s[0] >= '0' && s[0] <= '9') || s[0] == '-'))
        s.insert(s.begin(), '_');
    return s;
}

std::string NoxToOivVRMLTranslator::takeDefName(const char* name)
{
    const std::string base = identifier(name);
    if (base.empty())
        return base;
    std::string unique = base;
    // Creating this entry is also what makes hasDefinition true for the name. The counter stays
    // between calls: "Box" three times gives Box, Box_1, Box_2. The loop is needed because a node
    // may itself have been named "Box_1"; the next "Box" then skips to Box_2.
    int& count = m_baseCounts[base];
    while (m_usedNames.count(unique))
        unique = base + "_" + std::to_string(++count);
    m_usedNames.insert(unique);
    if (m_pendingIndex >= 0)
        m_defByIndex[m_pendingIndex] = unique;
    return unique;
}

bool NoxToOivVRMLTranslator::hasDefinition(const char* name) const
{
    // Looks among the base names, not the suffixed ones. An empty identifier is not found, because
    // takeDefName returns before it makes an entry.
    return m_baseCounts.count(identifier(name)) != 0;
}

std::string NoxToOivVRMLTranslator::definitionOfPending() const
{
    const auto it = m_defByIndex.find(m_pendingIndex);
    return it == m_defByIndex.end() ? std::string() : it->second;
}

void NoxToOivVRMLTranslator::pushLevel(LevelKind kind, const char* name, bool hidden)
{
    Level l;
    l.kind = kind;
    l.hidden = hidden;
    l.name = name ? name : "";
    m_levels.push_back(std::move(l));
}

NoxToOivVRMLTranslator::Level NoxToOivVRMLTranslator::popLevel()
{
    if (m_levels.empty())
        return Level{};
    Level l = std::move(m_levels.back());
    m_levels.pop_back();
    return l;
}

bool NoxToOivVRMLTranslator::number(float v)
{
    return writeFloat(std::isfinite(v) ? v : 0.0f);
}

bool NoxToOivVRMLTranslator::writePoints(int n, const float* xyz)
{
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text(",\n\t");
        number(xyz[3 * i]);
        number(xyz[3 * i + 1]);
        number(xyz[3 * i + 2]);
    }
    return true;
}

// Points of a run lie one after another, so positions serve as indices. Starts {0, 3, 5} with
// closures {1, 0} give 0,1,2,0,-1 and then 3,4,-1. An empty run is not closed, since starts[i]
// would belong to the next run.
bool NoxToOivVRMLTranslator::writePolylineIndices(int, int numStarts, const int* starts, int numClosures,
                                                  const int* closures)
{
    for (int i = 0; i + 1 < numStarts; ++i) {
        if (i > 0)
            text(",\n\t");
        for (int p = starts[i]; p < starts[i + 1]; ++p) {
            integer(p);
            text(",");
        }
        if (numClosures != 0 && closures[i] != 0 && starts[i + 1] > starts[i]) {
            integer(starts[i]);
            text(",");
        }
        integer(-1);
    }
    return true;
}

bool NoxToOivVRMLTranslator::writeTriangleIndices(const int* vertexToPoint, int numTriangles,
                                                  const int* triangleVertices)
{
    for (int t = 0; t < numTriangles; ++t) {
        if (t > 0)
            text(",\n\t");
        for (int k = 0; k < 3; ++k) {
            integer(vertexToPoint[triangleVertices[3 * t + k]]);
            text(",");
        }
        integer(-1);
    }
    return true;
}

// Two tables are followed: loopsByFace {0, 2, 3} over loopStarts {0, 4, 8, 11} gives face 0 the
// corners 0 to 7 and face 1 the corners 8 to 10. The running counter goes on across faces and does
// not restart.
bool NoxToOivVRMLTranslator::writeFaceIndices(int numLoopsByFace, const int* loopsByFace, int numLoopStarts,
                                              const int* loopStarts, const int* pointIndices, bool running)
{
    // Every loop a face when the table is empty.
    const int faces = numLoopsByFace > 0 ? numLoopsByFace - 1 : std::max(numLoopStarts - 1, 0);
    int corner = 0;
    for (int f = 0; f < faces; ++f) {
        const int first = numLoopsByFace > 0 ? loopStarts[loopsByFace[f]] : loopStarts[f];
        const int last = numLoopsByFace > 0 ? loopStarts[loopsByFace[f + 1]] : loopStarts[f + 1];
        if (f > 0)
            text(",\n\t");
        for (int c = first; c < last; ++c) {
            integer(running ? corner++ : pointIndices[c]);
            text(",");
        }
        integer(-1);
    }
    return true;
}

bool NoxToOivVRMLTranslator::faceSetValid(int numPoints, const float* xyz, int numLoopsByFace,
                                          const int* loopsByFace, int numLoopStarts, const int* loopStarts,
                                          int numCorners, const int* pointIndices)
{
    if (numPoints < 0 || numLoopsByFace < 0 || numLoopStarts < 0 || numCorners < 0 ||
        (numPoints > 0 && !xyz) || (numLoopsByFace > 0 && !loopsByFace) || (numLoopStarts > 0 && !loopStarts) ||
        (numCorners > 0 && !pointIndices))
        return false;
    // The limit for loopsByFace is the number of loops, one less than numLoopStarts, because
    // writeFaceIndices uses these values to index loopStarts. The counts and null pointers are
    // tested first, before the arrays are handed on.
    return noxgeom::validOffsets(loopsByFace, std::size_t(numLoopsByFace), numLoopStarts > 0 ? numLoopStarts - 1 : 0) &&
           noxgeom::validOffsets(loopStarts, std::size_t(numLoopStarts), numCorners) &&
           noxgeom::validIndices(pointIndices, std::size_t(numCorners), numPoints);
}

bool NoxToOivVRMLTranslator::polylinesValid(int numPoints, const float* xyz, int numStarts, const int* starts,
                                            int numClosures, const int* closures)
{
    if (numPoints < 0 || numStarts < 0 || (numPoints > 0 && !xyz) || (numStarts > 0 && !starts))
        return false;
    // Closures may be left out altogether, but when given there must be a flag for each run, as
    // writePolylineIndices reads closures[i] without a check.
    if (numClosures != 0 && (numClosures < numStarts - 1 || !closures))
        return false;
    return noxgeom::validOffsets(starts, std::size_t(numStarts), numPoints) &&
           (numStarts == 0 || starts[numStarts - 1] <= numPoints);
}

void NoxToOivVRMLTranslator::flushGroup()
{
    Level* l = top();
    if (!l || l->kind != LevelKind::Group || l->flushed)
        return;
    // Set before the name is tried, so a group without a usable name is not tried again at its
    // next child.
    l->flushed = true;
    const std::string d = takeDefName(l->name.c_str());
    if (!d.empty()) {
        text("DEF " + d + " Separator {\n\t");
        l->innerOpen = true;
    }
}

void NoxToOivVRMLTranslator::separatorBeginGroup(const char* name)
{
    // The parent must be flushed before the index is reset and the new level pushed: its DEF is
    // filed under the pending index and flushGroup looks at the top level.
    flushGroup();
    pushLevel(LevelKind::Group, name);
    m_pendingIndex = -1;
    text("\tSeparator {\n\t");
}

void NoxToOivVRMLTranslator::separatorEndGroup()
{
    // A group that had no nested group or instance gets its DEF here. Two brackets close when
    // flushGroup opened the inner Separator, one otherwise.
    flushGroup();
    const Level l = popLevel();
    text(l.innerOpen ? "}\n\t}\n\t" : "}\n\t");
}

bool NoxToOivVRMLTranslator::separatorBeginInstance(const char* name)
{
    flushGroup();
    if (!hasDefinition(name))
        return false;
    m_currentName = name ? name : "";
    m_pendingIndex = -1;
    pushLevel(LevelKind::Instance);
    text("\tSeparator {\n\t");
    return true;
}

void NoxToOivVRMLTranslator::separatorEndInstance()
{
    // The lookup waits until the end because the beginning cleared the index. Without a DEF the
    // Separator is still closed, empty, so the brackets stay balanced.
    const std::string d = definitionOfPending();
    popLevel();
    if (d.empty()) {
        NoxSdkLog::out("%s: instance of %s refers to no written node\n", getClassName()->c_str(),
                       m_currentName.c_str());
        text("}\n\t");
    } else {
        text("\tUSE " + d + " }\n\t");
    }
}

void NoxToOivVRMLTranslator::closeOpenLevels()
{
    while (!m_levels.empty()) {
        const Level l = popLevel();
        // Hidden levels are popped without a bracket, as they wrote none.
        if (!l.hidden)
            text(l.innerOpen ? "}\n\t}\n\t" : "}\n\t");
    }
}

void NoxToOivVRMLTranslator::writeDef()
{
    const std::string d = takeDefName(m_currentName.c_str());
    if (!d.empty())
        text("DEF " + d);
}

void NoxToOivVRMLTranslator::writeMatrixTransform(const float* m)
{
    text(" MatrixTransform {\n\t matrix ");
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            number(m[4 * r + c]);
        text(r < 3 ? "\n\t" : "\n\t}\n");
    }
}

void NoxToOivVRMLTranslator::writeMaterial(const char* name, const float* diffuse, const float* ambient,
                                           const float* specular, float shininess, const float* transparency)
{
    if (name) {
        const std::string d = takeDefName(name);
        if (!d.empty())
            text("DEF " + d);
    }
    text(" Material {\n\t");
    text("diffuseColor ");
    for (int k = 0; k < 3; ++k)
        number(diffuse[k]);
    text("\n\tambientColor ");
    for (int k = 0; k < 3; ++k)
        number(ambient[k]);
    text("\n\tspecularColor ");
    for (int k = 0; k < 3; ++k)
        number(specular[k]);
    text("\n\tshininess ");
    number(shininess);
    // number leaves a blank behind shininess, so this field can follow on the same line. A null
    // pointer leaves the field out.
    if (transparency) {
        text("transparency ");
        number(*transparency);
    }
    text("\n\t}\n\t");
}

void NoxToOivVRMLTranslator::writeMaterialName(const char* name)
{
    // Only a name defined in this file can be used.
    if (!name || !hasDefinition(name))
        return;
    text(" USE " + identifier(name) + "\n\t");
}
