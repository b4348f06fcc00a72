// STL writer: the triangles of every visible shape, in world coordinates,
// as text (openFile in clear-text mode) or binary STL. It accepts nothing
// but triangles and polylines (dropped), so the traversal bakes points and
// falls back to triangles for every surface.
#pragma once

#include "NoxExport.h"

#include "native_export/NoxToGenericTranslator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class NOX_EXPORT NoxToSTLTranslator : public virtual NoxToGenericTranslator {
public:
    static constexpr int kHeaderSize = 80;

    NoxToSTLTranslator();
    ~NoxToSTLTranslator() override;

    // Binary: 80 blanks and a triangle count that closeFile patches.
    std::FILE* openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText) override;
    void closeFile() override;

    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
               const int* closures) override;
    // Corner k of triangle t is point vertexToPoint[triangleVertices[3t + k]].
    // Indices outside their arrays refuse the set before anything is written.
    bool triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint, int numTriangles,
                   const int* triangleVertices) override;

private:
    // Text: the shortest exact "%g" form and a blank; binary: 4 bytes,
    // little-endian.
    bool writeFloat(float v);
    bool writeInt(std::int32_t v);

    std::string m_shapeName;
    bool m_visible = true;
    std::uint32_t m_triangleCount = 0;
    // Text of the points facets share, kept for the next face set: new
    // memory for each would be found page by page again.
    std::unique_ptr<char[]> m_pointText;
    std::unique_ptr<unsigned char[]> m_pointTextLengths;
    std::size_t m_pointTextRoom = 0;
};
