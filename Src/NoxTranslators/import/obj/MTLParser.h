// Reader of Wavefront MTL material libraries into an MTLData library.
#pragma once

#include "NoxExport.h"

#include "KeywordParser.h"

class MTLData;

class NOX_EXPORT MTLParser : public KeywordParser {
public:
    enum KeywordId {
        kComment = 0,
        kNewMtl,
        kKa,
        kKd,
        kKs,
        kNs,
        kIllum,
        kD,
        kMapKdOld,
        kMapKd,
        // Statements that begin like "d" but are not the dissolve value.
        kDisp,
        kDecal,
        kKeywordCount
    };
    static const char* const mtlKeywords[kKeywordCount];
    // Highest illumination model of the MTL format.
    static constexpr int kMaxIlluminationModel = 10;

    MTLParser();

    // Reads one MTL file into the library. False when the file does not open
    // or a statement is malformed; what was read before that stays.
    bool parseFile(const char* path, MTLData* library);
};
