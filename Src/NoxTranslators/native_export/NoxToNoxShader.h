// An exporter that overrides nothing: every callback keeps its default, so
// an export through it only opens and closes the file.
#pragma once

#include "NoxExport.h"

#include "NoxToGenericTranslator.h"

class NOX_EXPORT NoxToNoxShader : public NoxToGenericTranslator {
public:
    NoxToNoxShader() = default;
};
