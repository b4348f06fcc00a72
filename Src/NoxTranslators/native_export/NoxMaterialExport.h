// The shading library of an export, sent before any node: the images,
// textures, materials and material domains the host keeps in its servers, in
// that order, each as one item callback under its host id, so that every
// later reference (materialId, face-set material tables, face domains) names
// an item the exporter has seen. Each material also gets its displacement
// map reported with displacementItem.
//
// The unit reads the traversal's state through NoxMaterialExportContext only,
// so it runs (and is tested) without a traversal.
#pragma once

#include "PyxString.h"

#include <functional>

class NoxMaterialItem;
class NoxNodePath;
class NoxSceneGraph;
class NoxToGenericTranslator;

struct NoxMaterialExportContext {
    NoxToGenericTranslator* exporter = nullptr;
    // Where the objects of the displacement walk are looked for.
    const NoxSceneGraph* scene = nullptr;
    // The traversal's displacement switch and value; a bake may replace the
    // value, and displacementItem reports it as it stands after the bake.
    bool exportDisplacement = false;
    float* displacementValue = nullptr;
    // Bakes the displacement map of an object into the named file; null or
    // false: no map.
    std::function<bool(NoxNodePath* object, PyxString& file)> bakeDisplacement;
};

class NoxMaterialExport {
public:
    // Everything, in order. path is the export's base for map file names.
    static void exportAll(const NoxMaterialExportContext& ctx, PyxString& path);

    static void exportImages(const NoxMaterialExportContext& ctx);
    static void exportTextures(const NoxMaterialExportContext& ctx);
    static void exportMaterials(const NoxMaterialExportContext& ctx, PyxString& path);
    static void exportMaterialDomains(const NoxMaterialExportContext& ctx);

    // In use by the scene and referenced.
    static bool isLive(const NoxMaterialItem& item);
    // path + "_disp" + n + ".tif".
    static PyxString displacementFileName(const PyxString& path, int n);
};
