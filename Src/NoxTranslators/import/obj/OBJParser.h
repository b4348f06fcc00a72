// Reader of Wavefront OBJ files and the MTL libraries they name. The whole
// file is collected first (OBJ2IlvoData) and replayed group by group into the
// OBJFormat after a successful read.
#pragma once

#include "NoxExport.h"

#include "KeywordParser.h"
#include "MTLParser.h"
#include "ProgressBar.h"

#include <memory>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class LineReader;
class MTLData;
class OBJData;
class OBJFormat;

class NOX_EXPORT OBJParser : private KeywordParser, public ProgressBar {
public:
    enum KeywordId {
        kComment = 0,
        kBmatU,
        kBmatV,
        kCon,
        kCstypeBmatrix,
        kCstypeBezier,
        kCstypeBspline,
        kCstypeCardinal,
        kCstypeTaylor,
        kCstypeRatBmatrix,
        kCstypeRatBezier,
        kCstypeRatBspline,
        kCstypeRatCardinal,
        kCstypeRatTaylor,
        kCurv,
        kCurv2,
        kCurv3,
        kDeg,
        kEnd,
        kF,
        kG,
        kHole,
        kParmU,
        kParmV,
        kS,
        kScrv,
        kSurf,
        kTrim,
        kUsemtl,
        kV,
        kVn,
        kVt,
        kBsp,
        kBzp,
        kCdc,
        kRes,
        kMaplib,
        kUsermap,
        kMg,
        kMtllib,
        kBevel,
        kCInterp,
        kDInterp,
        kShadowObj,
        kTraceObj,
        kCtech,
        kStech,
        kLod,
        kSp,
        kL,
        kP,
        kVp,
        kO,
        kGroup,
        kKeywordCount
    };
    static const char* const s_objKeywords[kKeywordCount];
    // A group line naming a deeper path is malformed: the scene it would
    // build is deeper than any host walks (the native reader's limit).
    static constexpr int kMaxGroupDepth = 1000;

    explicit OBJParser(OBJFormat& format);
    OBJParser(const OBJParser&) = delete;
    OBJParser& operator=(const OBJParser&) = delete;
    ~OBJParser() override;

    // Reads the file and, when it reads, replays it into the format. True on
    // success. firstGroupOnly honours only the first group line; with
    // objectVertices each face set carries only the points it uses.
    bool parseFile(const char* path, bool flipTextures, bool firstGroupOnly, bool objectVertices);
    // The same read over text in memory; material libraries are looked up in
    // directory (none when it is empty or null).
    bool parseBuffer(std::string_view text, const char* directory, bool flipTextures, bool firstGroupOnly,
                     bool objectVertices);

    MTLData& materialLibrary() { return *m_library; }
    // The material library files the last parse read.
    const std::unordered_set<std::string>& librariesRead() const { return m_librariesRead; }

private:
    bool parseStream(std::FILE* file, bool flipTextures, bool firstGroupOnly, bool objectVertices);
    void handleLine(int keyword);
    // allowed: the vertex forms (IndexFormat bits, in OBJParser.cpp) a list may use.
    bool readVertexIndices(const char* text, int allowed);
    bool readFloatList(const char* text);
    bool nextContinuationLine(const char*& text);
    void readFreeFormElement(int keyword);
    void readTrimLoop();
    void readMaterialLibraries();
    void readGroup();
    // Logs a skipped statement, the first kMalformedLogged of a parse.
    void noteMalformed(const char* begin, const char* end, long long count);
    static constexpr long long kMalformedLogged = 20;

    MTLParser m_mtlParser;
    std::unique_ptr<MTLData> m_library;
    int m_curveType = -1;   // keyword id of the accepted "cstype" line
    int m_openElement = -1; // kCurv, kCurv2, kSurf or -1
    OBJFormat& m_format;
    bool m_firstGroup = true;
    LineReader* m_reader = nullptr;
    // The current line's text behind its keyword, up to m_textEnd (one past
    // the line's '\n').
    const char* m_rest = nullptr;
    const char* m_textEnd = nullptr;
    OBJData* m_data = nullptr;
    bool m_error = false;
    int m_keyword = -1;

    // State of one parse.
    std::string m_directory;
    bool m_readLibraries = true; // false for text in memory given no folder
    bool m_firstGroupOnly = false;
    std::vector<int> m_v, m_vt, m_vn;
    std::vector<float> m_floats;
    std::string m_scratch;
    std::unordered_set<std::string> m_librariesRead;
};
