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

    // How a parse cuts its text: chunks of about chunkBytes parsed on threads
    // threads (0: chosen from the text's size and the machine), or every line
    // in turn through the line handler; lines longer than maxLine (0: the line
    // reader's cap) are dropped. For tests, which read small fixtures in tiny
    // chunks to reach every chunk boundary.
    struct Tuning {
        std::size_t chunkBytes = 0;
        int threads = 0;
        bool lineByLine = false;
        std::size_t maxLine = 0;
    };
    void setTuning(const Tuning& tuning) { m_tuning = tuning; }
    // The threads a text of this size is read on when the tuning leaves it open.
    static int threadsFor(std::size_t size);

    MTLData& materialLibrary() { return *m_library; }
    // The material library files the last parse read.
    const std::unordered_set<std::string>& librariesRead() const { return m_librariesRead; }

private:
    // Where continuation lines come from: the line reader, or the chunks.
    class LineSource {
    public:
        virtual bool next(const char*& begin, const char*& end) = 0;

    protected:
        ~LineSource() = default;
    };
    class ReaderLines;
    class ChunkLines;

    // size: the text's size when known, else 0.
    bool parseStream(std::FILE* file, std::size_t size, bool flipTextures, bool firstGroupOnly, bool objectVertices);
    bool readStream(std::FILE* file, std::size_t size, bool flipTextures, bool firstGroupOnly, bool objectVertices);
    void readLineByLine(LineReader& reader);
    void readChunks(LineReader& reader, std::size_t chunkBytes, int threads, std::size_t maxLine,
                    std::size_t readAhead);
    // One line [begin, end) (*end is '\n') as the line handler takes it;
    // false when it holds a NUL byte outside a comment: the read stops.
    bool processLine(const char* begin, const char* end);
    void handleLine(int keyword);
    // allowed: the vertex forms (objindex::IndexFormat bits) a list may use.
    bool readVertexIndices(const char* text, int allowed);
    bool readFloatList(const char* text);
    bool nextContinuationLine(const char*& text);
    void readFreeFormElement(int keyword);
    void readTrimLoop();
    void readMaterialLibraries();
    void readGroup();
    // Logs a skipped statement [begin, end), the first kMalformedLogged of a
    // parse.
    void noteMalformed(const char* begin, const char* end, long long count);
    static constexpr long long kMalformedLogged = 20;

    MTLParser m_mtlParser;
    std::unique_ptr<MTLData> m_library;
    int m_curveType = -1;   // keyword id of the accepted "cstype" line
    int m_openElement = -1; // kCurv, kCurv2, kSurf or -1
    OBJFormat& m_format;
    bool m_firstGroup = true;
    LineSource* m_lines = nullptr;
    Tuning m_tuning;
    // The current line's text behind its keyword, up to m_textEnd (one past
    // the line's '\n').
    const char* m_rest = nullptr;
    const char* m_textEnd = nullptr;
    OBJData* m_data = nullptr;
    bool m_error = false;
    int m_keyword = -1;
    // The statement being handled, and its first bytes once a continuation
    // line has been fetched (the reader may then reuse its text).
    const char* m_lineBegin = nullptr;
    const char* m_lineEnd = nullptr;
    std::string m_lineHead;
    std::size_t m_lineLength = 0;
    bool m_lineSaved = false;
    // Totals of one parse.
    long long m_malformed = 0;
    bool m_readable = false;
    bool m_binary = false;
    std::size_t m_dropped = 0; // long lines dropped outside the line reader
    bool m_droppedNul = false;
    std::size_t m_readerDropped = 0; // the reader's, up to where the read stopped

    // State of one parse.
    std::string m_directory;
    bool m_readLibraries = true; // false for text in memory given no folder
    bool m_firstGroupOnly = false;
    std::vector<int> m_v, m_vt, m_vn;
    std::vector<float> m_floats;
    std::string m_scratch;
    std::unordered_set<std::string> m_librariesRead;
};
