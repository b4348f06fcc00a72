// Base of every exporter: the native callback interface joined with the file
// layer. The host opens the file, runs the export traversal on the exporter
// and closes it; each callback answers false for what the format cannot
// express, and the traversal then picks a fallback.
//
// Exporters own their file, message and class name, so they cannot be copied.
#pragma once

#include "NoxExport.h"

#include "Ilvo7Format.h"
#include "IlvoFile.h"
#include "PyxArray.h"
#include "PyxString.h"
#include "Vector2f.h"
#include "Vector3f.h"

#include <memory>
#include <string>

class NOX_EXPORT NoxToGenericTranslator : public IlvoFile, public virtual Ilvo7Format {
public:
    // Stored by closeFile when anything written since openFile was lost.
    static constexpr const char* kMsgCannotWrite = "Cannot write given file\n";

    NoxToGenericTranslator();
    NoxToGenericTranslator(const NoxToGenericTranslator&) = delete;
    NoxToGenericTranslator& operator=(const NoxToGenericTranslator&) = delete;
    ~NoxToGenericTranslator() override;

    // Flushes and checks the stream before closing it: buffered bytes fail
    // only at the flush, and clear-text writes do not latch on their own. A
    // failure in either mode latches the write error and stores
    // kMsgCannotWrite. Exporters that end their file override this and call
    // it last.
    void closeFile() override;
    // closeFile(), then whether everything reached the file; on false the
    // message is getErrorMessage().
    bool finishFile();

    // A baked displacement map; true, writes nothing.
    virtual bool displacementItem(PyxString& file, bool baked, float value, bool last);
    // The indexed face set of the exchange exporters: one array per kind,
    // each with its own corner indices; every face is one loop, so the loop
    // starts double as face starts. Refused by default.
    virtual bool faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                                const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                                const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                                const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                                const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                                const PyxArray<int>& pointWeldMap);
    // The map size and layout of a sculpt shape, offered just before its
    // faceSetWithUVs; the TGA displacement-map writer keeps them (tgaType is
    // a NoxSculptShape::TGAType). Ignored here.
    virtual void setSculptMapLayout(int width, int height, int tgaType);
    virtual PyxString* getClassName();
    virtual void setClassName(const char* name);
    // Nothing calls it; refused.
    virtual bool faceSetWithUVsTriangles(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                                         const PyxArray<Vector3f>& normals, const PyxArray<int>& materialDomainIds,
                                         const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                                         const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                                         const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                                         const PyxArray<int>& pointWeldMap, int numTriangles,
                                         const int* triangles);

    // Text-format helpers: every ' ' becomes '_'.
    const char* replaceWhiteSpace(char* s) const;
    std::string& replaceWhiteSpace(std::string& s) const;
    std::string copyReplaceWhiteSpace(const std::string& s) const;
    std::string copyReplaceWhiteSpace(const char* s) const;

    // Read by the traversal: offer face sets to faceSetWithUVs first.
    bool useFaceSetWithUVs = false;
    // Read by the traversal: false when faceSet drops the normals it is
    // given, which are then not worked out for it (the points and corners
    // sent stay the same).
    bool faceSetNormalsUsed = true;
    // Read by the traversal: false when faceSet and faceSetWithUVs refuse
    // every face set, which then goes to triangles without first being made
    // ready for them.
    bool faceSetsTaken = true;

private:
    std::unique_ptr<PyxString> m_className;
};
