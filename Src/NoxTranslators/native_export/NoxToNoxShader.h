// An exporter that overrides nothing: every callback keeps its default, so
// an export through it only opens and closes the file.
#pragma once

#include "NoxToGenericTranslator.h"

class NoxToNoxShader : public NoxToGenericTranslator {
public:
    NoxToNoxShader() = default;
};
