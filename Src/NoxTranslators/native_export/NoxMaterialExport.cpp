#include "NoxMaterialExport.h"

#include "NoxToGenericTranslator.h"

#include "NoxMaterial.h"
#include "NoxPath.h"
#include "NoxSceneGraph.h"
#include "NoxSdkImage.h"
#include "NoxServices.h"

#include <vector>

namespace {

// Colours go out as four floats: the colour and an opaque alpha.
struct Colour4 {
    float v[4];
    explicit Colour4(const Vector3f& c) : v{c.x, c.y, c.z, 1.0f} {}
};

// Writes a modified image back to its file. A file that is there already is
// the user's texture: it is never overwritten, and the image stays marked
// modified. Images that were not modified are never written.
void refreshImageFile(NoxImage& image, bool flip)
{
    NoxSdkImage* writer = NoxSdkGlobals::getImageObj();
    if (!writer || !image.isImageModified())
        return;
    const KString& name = image.getFileName();
    if (writer->fileExists(name)) {
        NoxSdkLog::out("image %s: modified, not saved over the existing file\n", name.toUtf8().c_str());
        return;
    }
    if (!image.getBitmap())
        return;
    writer->setPixels(image.getBitmap(), image.getWidth(), image.getHeight(), 0);
    writer->setPacking(image.getPacking());
    if (!writer->saveFile(name, flip, NoxSdkImage::TypeByName))
        return;
    image.setImageModified(false);
    image.setModificationTime(writer->getFileTime(name));
}

} // namespace

bool NoxMaterialExport::isLive(const NoxMaterialItem& item)
{
    return item.isUsed() && item.getRefCount() > 0;
}

PyxString NoxMaterialExport::displacementFileName(const PyxString& path, int n)
{
    return PyxString(path + "_disp" + std::to_string(n) + ".tif");
}

void NoxMaterialExport::exportAll(const NoxMaterialExportContext& ctx, PyxString& path)
{
    if (!ctx.exporter)
        return;
    exportImages(ctx);
    exportTextures(ctx);
    exportMaterials(ctx, path);
    exportMaterialDomains(ctx);
}

void NoxMaterialExport::exportImages(const NoxMaterialExportContext& ctx)
{
    NoxToGenericTranslator& t = *ctx.exporter;
    for (int i = 0; i < NoxImageServer::getNumImages(); ++i) {
        NoxImage* image = NoxImageServer::getImage(i);
        if (!image || !isLive(*image))
            continue;
        const KString& name = image->getFileName();
        const bool flip = image->isFlipped() || t.getFlipTextures();
        if (name.isEmpty() || (flip && t.getFlippedImagesAsBitmaps())) {
            int width = 0, height = 0, packing = 0;
            const unsigned char* pixels = image->getBitmap(width, height, packing);
            const std::int64_t bytes = NoxImage::bitmapBytes(width, height, image->getDepth());
            t.imageBitmapItem(image->getId(), width, height, packing, bytes > 0 ? int(bytes) : 0, pixels);
            continue;
        }
        if (!t.imageFileItemUnicode(image->getId(), name.c_str()))
            t.imageFileItem(image->getId(), name.toAsciiPatch().c_str());
        refreshImageFile(*image, flip);
    }
}

void NoxMaterialExport::exportTextures(const NoxMaterialExportContext& ctx)
{
    NoxToGenericTranslator& t = *ctx.exporter;
    for (int i = 0; i < NoxTextureServer::getNumTextures(); ++i) {
        const NoxTexture* texture = NoxTextureServer::getTexture(i);
        if (!texture || !isLive(*texture))
            continue;
        const Color& b = texture->getBorderColor();
        const float border[4] = {b.rgb.x, b.rgb.y, b.rgb.z, b.alpha};
        const NoxImage* image = texture->getImage();
        t.textureItem(texture->getId(), texture->getEnvMode(), texture->getWrapModeU(), texture->getWrapModeV(),
                      texture->getTransform().data(), border, image ? image->getId() : -1, texture->isBump(),
                      texture->isTSB(), texture->isVisible());
    }
}

void NoxMaterialExport::exportMaterials(const NoxMaterialExportContext& ctx, PyxString& path)
{
    NoxToGenericTranslator& t = *ctx.exporter;
    // Objects in scene order, taken once; only the displacement walk reads them.
    std::vector<AutoRefUnref<NoxNodePath>> objects;
    if (ctx.exportDisplacement && ctx.scene)
        objects = NoxSDK::getObjectsInScene(*ctx.scene);
    float noValue = 1.0f;
    float& value = ctx.displacementValue ? *ctx.displacementValue : noValue;
    int mapNumber = 1;
    for (int i = 0; i < NoxMaterialServer::getNumMaterials(); ++i) {
        NoxMaterial* material = NoxMaterialServer::getMaterial(i);
        if (!material || !isLive(*material))
            continue;
        const Colour4 diffuse(material->getDiffuse()), ambient(material->getAmbient()),
            specular(material->getSpecular());
        const std::vector<int> textures = material->getTextureIds();
        const int numTextures = int(textures.size());
        const int* textureIds = textures.empty() ? nullptr : textures.data();
        if (!t.materialItemUnicode(material->getId(), material->getName().c_str(), diffuse.v, ambient.v,
                                   specular.v, material->getShininess(), material->getTransparency(), numTextures,
                                   textureIds))
            t.materialItem(material->getId(), material->getName().toAsciiPatch().c_str(), diffuse.v, ambient.v,
                           specular.v, material->getShininess(), material->getTransparency(), numTextures,
                           textureIds);

        PyxString file;
        if (ctx.exportDisplacement) {
            for (const AutoRefUnref<NoxNodePath>& o : objects) {
                if (!o || !o->isValid())
                    continue;
                // An input of a history shape stands for that shape.
                NoxNodePath object(*o);
                while (object.isUnderDynamicShape())
                    object = object.getParentObject();
                if (object.getMaterial() != material)
                    continue;
                file = displacementFileName(path, mapNumber);
                const bool baked = ctx.bakeDisplacement && ctx.bakeDisplacement(&object, file);
                if (baked)
                    ++mapNumber;
                t.displacementItem(file, baked, value, false);
                break;
            }
        }
        t.displacementItem(file, false, value, true);
    }
}

void NoxMaterialExport::exportMaterialDomains(const NoxMaterialExportContext& ctx)
{
    NoxToGenericTranslator& t = *ctx.exporter;
    for (int i = 0; i < NoxMaterialDomainServer::getNumMaterialDomains(); ++i) {
        const NoxMaterialDomain* domain = NoxMaterialDomainServer::getMaterialDomain(i);
        if (!domain)
            continue;
        const NoxMaterial* material = domain->getMaterial();
        const int materialId = material ? material->getId() : 0;
        if (!t.materialDomainUnicode(domain->getId(), materialId, domain->getName().c_str()))
            t.materialDomain(domain->getId(), materialId, domain->getName().toAsciiPatch().c_str());
    }
}
