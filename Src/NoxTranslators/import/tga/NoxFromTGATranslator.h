// Scene builder of the TGA sculpt-map import: the sculpt callbacks into the
// embedded native builder, which places the sculpt shape.
#pragma once

#include "NoxExport.h"

#include "NoxFromNoxTranslator.h"
#include "SculptFormat.h"

class NoxSceneGraph;

class NOX_EXPORT NoxFromTGATranslator : public virtual SculptFormat {
public:
    explicit NoxFromTGATranslator(NoxSceneGraph& scene);
    NoxFromTGATranslator(const NoxFromTGATranslator& o);
    NoxFromTGATranslator& operator=(const NoxFromTGATranslator&) = delete;
    ~NoxFromTGATranslator() override;

    bool beginShape(bool visible, const char* name) override;
    bool endShape() override;
    bool setName(const char* name) override;
    bool setNameUnicode(const char16_t* name) override;
    bool faceSet(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts, int numCorners,
                 const int* corners, int numUVs, const float* uvs) override;
    // UVs are compacted to the used ones; indices outside the UVs become 0.
    // When no UV is used the corners carry no UV index, and the builder
    // takes the UVs from the map grid.
    bool SculptfaceSetIndexedUVs(int numPoints, const float* xyz, int numFaceStarts, const int* faceStarts,
                                 int numCorners, const int* corners, int numUVIndices, const int* uvIndices,
                                 int numUVs, const float* uvs, int width, int height) override;

    NoxFromNoxTranslator& getBuilder() { return m_builder; }

private:
    NoxFromNoxTranslator m_builder;
};
