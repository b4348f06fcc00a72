// TGA vector-displacement map writer: each accepted face set becomes one
// uncompressed 32-bit TGA image appended to the file, whose pixels hold the
// points of the shape centred and scaled into a unit box (red x, green y,
// blue z; 127 is the centre, one step 1 / 256). A sculpt shape's map size and
// layout arrive through the face-set preparation just before its face set.
#pragma once

#include "NoxExport.h"

#include "NoxShape.h"
#include "Vector2i.h"
#include "native_export/NoxToGenericTranslator.h"

#include <string>

class NOX_EXPORT NoxToTGATranslator : public NoxToGenericTranslator {
public:
    // The map size used when none was set.
    static constexpr int kDefaultSize = 64;
    // Widths and heights are 16-bit in the file; the map buffer has a bound.
    static constexpr int kMaxSize = 65535;
    static constexpr long long kMaxPixels = 1LL << 28;

    NoxToTGATranslator();
    ~NoxToTGATranslator() override;

    // The caller's directory buffer is not written.
    std::FILE* openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText) override;
    void closeFile() override;
    // A hidden shape is refused and not written.
    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    // One map per call (see the layouts in the source). False, nothing
    // written, for a hidden shape, a size beyond kMaxSize or kMaxPixels, and
    // a face set of no fixed count without UVs when no size was set.
    bool faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                        const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                        const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                        const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                        const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                        const PyxArray<int>& pointWeldMap) override;
    void setSculptMapLayout(int width, int height, int tgaType) override;

    void setWdith(int width) { m_width = width; }
    void setHegiht(int height) { m_height = height; }
    void setTGAType(NoxSculptShape::TGAType type) { m_tgaType = type; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    NoxSculptShape::TGAType getTGAType() const { return m_tgaType; }

    // Centred on the centroid, divided by twice the largest offset, clamped
    // to [-0.5, 0.5]; all points equal give all 0. out holds 3n floats.
    bool normalizePoints(const PyxArray<Vector3f>& points, float* out);
    // UVs to pixels of a width × height map, one scale for both directions;
    // all UVs equal give pixel (0, 0).
    bool normalizeUVs(const PyxArray<Vector2f>& uvs, PyxArray<Vector2i>& pixels, int width, int height);
    // Whether pixel lies in the triangle of polygon[corners[0..2]] (angle
    // sum; its corners and edges included).
    bool checkInTriangle(Vector2i& pixel, int* corners, PyxArray<Vector2i>& polygon);
    // The barycentric combination of the image vectors at the triangle's
    // corner pixels.
    Vector3f computePointInTriangle(Vector2i& pixel, int* corners, PyxArray<Vector2i>& polygon,
                                    PyxArray<Vector3f>& image, int size);
    // Fills the empty pixels inside each face's UV polygon.
    bool interpImage(const PyxArray<int>& loopStarts, const PyxArray<int>& uvIndices, PyxArray<Vector2i>& uvPixels,
                     PyxArray<Vector3f>& image, int size);

protected:
    // The header and width × height pixels of xyz (3 floats each); mirror
    // reverses each row.
    bool writeToTGAfile(const float* xyz, int width, int height, int bits, bool mirror);

private:
    std::string m_shapeName;
    bool m_visible = true;
    int m_width = 0;
    int m_height = 0;
    NoxSculptShape::TGAType m_tgaType = NoxSculptShape::TGANone;
};
