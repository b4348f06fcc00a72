// Common base of the three scene-graph text writers (Open Inventor 2.1,
// VRML 1.0, VRML 2.0): the current name and visibility, identifiers, the
// DEF/USE bookkeeping and the stack of open nodes that keeps the brackets
// balanced whatever the traversal sends.
//
// DEF names are unique in a file: a name used before gets a suffix, so a USE
// always refers to a name defined exactly once. An instance is written as a
// USE of the DEF written for its node (known by the node's instance index);
// an instance whose node got no DEF is refused at its beginning when its
// name was never defined, so that the traversal writes the node again.
#pragma once

#include "NoxExport.h"
#include "native_export/NoxToGenericTranslator.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class NOX_EXPORT NoxToOivVRMLTranslator : public virtual NoxToGenericTranslator {
public:
    NoxToOivVRMLTranslator();
    ~NoxToOivVRMLTranslator() override;

    // Remembers the instance index of the node being written, to which the
    // next DEF belongs.
    bool instanceIndex(int index) override;

    // The identifier a name becomes in every dialect: blanks, points and the
    // characters the readers take for syntax (braces, brackets, quotes, '#',
    // ',', '\\', '+', controls) become '_', in place; null stays null.
    const char* replaceWhiteSpace(char* name) const;
    // The same on a copy, with '_' put before a leading digit or sign.
    std::string identifier(const char* name) const;

protected:
    enum class LevelKind { Group, Shape, Instance };
    struct Level {
        LevelKind kind = LevelKind::Group;
        bool hidden = false;
        bool transformOpen = false; // a node opened by setTransform
        bool innerOpen = false;     // the DEF'd node of a group
        bool flushed = false;
        std::string name;           // a group's name, written when flushed
    };

    // A unique DEF name for name, recorded for the pending instance index;
    // empty when name makes no identifier.
    std::string takeDefName(const char* name);
    // Whether a DEF of name's identifier was written.
    bool hasDefinition(const char* name) const;
    // The DEF written for the pending instance index, or empty.
    std::string definitionOfPending() const;

    void pushLevel(LevelKind kind, const char* name = nullptr, bool hidden = false);
    Level* top() { return m_levels.empty() ? nullptr : &m_levels.back(); }
    Level popLevel();

    // Clear text through IlvoFile; numbers as "%g " tokens, non-finite ones
    // as 0 (no dialect reads "nan").
    bool text(const char* s) { return writeWholeString(s); }
    bool text(const std::string& s) { return writeWholeString(s); }
    bool number(float v);
    bool number(double v) { return number(float(v)); }
    bool integer(int v) { return writeInt(v); }
    // x y z per point, points separated by ",\n\t".
    bool writePoints(int n, const float* xyz);
    // Index runs of polylines: each index followed by ",", a closing repeat
    // of the first when closed, then -1; runs separated by ",\n\t".
    bool writePolylineIndices(int numPoints, int numStarts, const int* starts, int numClosures, const int* closures);
    bool writeTriangleIndices(const int* vertexToPoint, int numTriangles, const int* triangleVertices);
    // Faces from the loops-by-face table (all loops of a face in one
    // polygon); with an empty table every loop is a face. With running set,
    // the running corner number instead of the point index.
    bool writeFaceIndices(int numLoopsByFace, const int* loopsByFace, int numLoopStarts, const int* loopStarts,
                          const int* pointIndices, bool running);
    // Arrays of a face set that hold together; refused otherwise.
    static bool faceSetValid(int numPoints, const float* xyz, int numLoopsByFace, const int* loopsByFace,
                             int numLoopStarts, const int* loopStarts, int numCorners, const int* pointIndices);
    static bool polylinesValid(int numPoints, const float* xyz, int numStarts, const int* starts, int numClosures,
                               const int* closures);

    // Groups and instances of the Separator dialects (Inventor, VRML 1.0).
    // A group's DEF names a Separator inside the one that holds the group's
    // transform, opened before the first child, so that a USE elsewhere
    // does not repeat that transform.
    void separatorBeginGroup(const char* name);
    void separatorEndGroup();
    void flushGroup();
    // False, nothing written, when no DEF of name was written.
    bool separatorBeginInstance(const char* name);
    void separatorEndInstance();
    // Closes what a broken-off traversal left open.
    void closeOpenLevels();
    // "DEF <unique name>" for the current name, when it makes one.
    void writeDef();
    // The 16 values four to a line.
    void writeMatrixTransform(const float* m);
    // Material node of the Separator dialects; material name references.
    void writeMaterial(const char* name, const float* diffuse, const float* ambient, const float* specular,
                       float shininess, const float* transparency);
    void writeMaterialName(const char* name);

    std::string m_currentName;
    bool m_visible = true;
    int m_pendingIndex = -1;
    std::vector<Level> m_levels;

private:
    std::set<std::string> m_usedNames;
    std::map<std::string, int> m_baseCounts;
    std::map<int, std::string> m_defByIndex;
};
