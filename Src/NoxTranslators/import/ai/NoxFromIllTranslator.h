// Scene builder of the Illustrator and EPS import: every path becomes a
// composite curve of the embedded native builder.
#pragma once

#include "NoxExport.h"

#include "IllustratorFormat.h"
#include "NoxFromNoxTranslator.h"

class NoxSceneGraph;

class NOX_EXPORT NoxFromIllTranslator : public IllustratorFormat {
public:
    explicit NoxFromIllTranslator(NoxSceneGraph& scene);
    NoxFromIllTranslator(const NoxFromIllTranslator& o);
    NoxFromIllTranslator& operator=(const NoxFromIllTranslator&) = delete;
    ~NoxFromIllTranslator() override;

    // The builder's compositeCurve with the join flags and tolerance below.
    bool bezierCurve(int numPoints, float* xyz, int numStarts, int* starts, int* kinds, bool closed) override;

    NoxFromNoxTranslator& getBuilder() { return m_builder; }

private:
    // The join flags of the curve: bit values 4, 8 and 16.
    bool m_flag4 = false;
    bool m_flag8 = true;
    bool m_flag16 = true;
    float m_tolerance = 5.0f;
    NoxFromNoxTranslator m_builder;
};
