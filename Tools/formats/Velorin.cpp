// The Velorin renderer's text scene; written only.
#include "../NoxToolFormats.h"

#include "export/velorin/NoxToVelorinTranslator.h"

#include <filesystem>

namespace {

std::unique_ptr<NoxToGenericTranslator> makeVelorinWriter(const NoxToolOptions& options)
{
    auto writer = std::make_unique<NoxToVelorinTranslator>();
    // The file is written in a private folder and moved beside the target
    // with its bitmaps: the file names them where they will be.
    if (!options.target.empty()) {
        const std::filesystem::path dir = std::filesystem::path(options.target).parent_path();
        writer->setSavedImageDirectory(dir.empty() ? std::string() : (dir / "").string());
    }
    return writer;
}

const NoxToolFormatRegistration registration{{
    .name = "Velorin renderer text scene",
    .extensions = {".vls"},
    .makeWriter = makeVelorinWriter,
}};

} // namespace
