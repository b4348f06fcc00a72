// STL triangles, binary or text; written only.
#include "../NoxToolFormats.h"

#include "export/stl/NoxToSTLTranslator.h"

namespace {

std::unique_ptr<NoxToGenericTranslator> makeStlWriter(const NoxToolOptions&)
{
    return std::make_unique<NoxToSTLTranslator>();
}

const NoxToolFormatRegistration registration{{
    .name = "STL (binary; text with --ascii)",
    .extensions = {".stl"},
    .makeWriter = makeStlWriter,
    .flags = {"--ascii", "--clear-text"},
}};

} // namespace
