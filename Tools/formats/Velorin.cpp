// The Velorin renderer's text scene; written only.
#include "../NoxToolFormats.h"

#include "export/velorin/NoxToVelorinTranslator.h"

namespace {

std::unique_ptr<NoxToGenericTranslator> makeVelorinWriter(const NoxToolOptions&)
{
    return std::make_unique<NoxToVelorinTranslator>();
}

const NoxToolFormatRegistration registration{{
    .name = "Velorin renderer text scene",
    .extensions = {".vls"},
    .makeWriter = makeVelorinWriter,
}};

} // namespace
