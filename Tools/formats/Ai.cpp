// Illustrator and EPS outlines, read as composite curves.
#include "../NoxToolFormats.h"

#include "import/ai/IllustratorParser.h"
#include "import/ai/NoxFromIllTranslator.h"

namespace {

bool readAi(const char* path, NoxSceneGraph& scene, std::string& message, NoxWriteAction*,
            const NoxToolOptions& options)
{
    NoxFromIllTranslator builder(scene);
    IllustratorParser parser(builder);
    parser.initProgressBarCB(options.progressInit, options.progressUpdate, options.progressStop);
    if (parser.parseFile(path))
        return true;
    message = parser.getErrorMessage() ? parser.getErrorMessage() : IlvoFile::kMsgNotValid;
    return false;
}

const NoxToolFormatRegistration registration{{
    .name = "Adobe Illustrator and EPS outlines (read)",
    .extensions = {".ai", ".eps"},
    .read = readAi,
}};

} // namespace
