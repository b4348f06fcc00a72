// Reader of Adobe Illustrator and EPS files: the path drawing of the page
// body (after "%%EndProlog" and "%%EndSetup"), line by line. Each painted
// path goes to the format as one set of straight and cubic Bezier pieces.
//
// Files are hostile: a line of any length is read in bounded memory (its
// first kLineHead bytes carry the operands, its end the operator), numbers
// parse in the C locale, each path operator reads its own operands or zeros,
// and path operators without a path opened by a moveto are ignored.
#pragma once

#include "NoxExport.h"

#include "IlvoFile.h"

#include <cstddef>
#include <string>
#include <vector>

class IllustratorFormat;

class NOX_EXPORT IllustratorParser : public IlvoFile {
public:
    static constexpr const char* kMsgNotEps = "Not a valid EPS file\n";
    static constexpr const char* kMagic = "%!PS-Adobe";
    static constexpr std::size_t kLineHead = 4096;
    // Points of one path; operators past it are ignored (a log line says so).
    static constexpr int kMaxPathPoints = 1 << 24;

    // What a line does, by its operator.
    enum EPSF_OP {
        OpNone = 0,
        OpMoveTo = 1,       // "m"
        OpLineTo = 2,       // "l"
        OpCurveFromHere = 3, // "v": the current point is the first control point
        OpCurveToEnd = 4,   // "y": the end point is the second control point
        OpCurveTo = 5,      // "c"
        OpPaint = 6,        // "B", "F", "N", "S", "b", "f", "n"
        OpGroupEnd = 7,     // "U"
        OpDashOff = 8,      // "0 D"
        OpDashOn = 9,       // "1 D"
        OpCompoundBegin = 10, // "*u"
        OpCompoundEnd = 11, // "*U"
        OpCloseStroke = 12, // "s"
        OpDashReset = 13,   // "[]0 d"
    };

    explicit IllustratorParser(IllustratorFormat& format);
    ~IllustratorParser() override;

    // Opens path as given when it is a file, else path with ".ai"; false
    // with "Cannot open given file\n" or "Not a valid EPS file\n".
    bool parseFile(const char* path);
    // The same read of the bytes of a whole file.
    bool parseBuffer(const void* data, std::size_t size);

    // One line as read: its first kLineHead bytes, its length and the six
    // bytes that end at its last character other than a blank or a line
    // feed (fewer at the start of the line, NUL-padded in front).
    struct Line {
        std::string head;
        std::size_t length = 0;
        std::size_t last = std::string::npos; // position of that character
        char tail[6] = {};
    };
    static EPSF_OP getMessage(const Line& line);

private:
    // The operands of one path operator: end point, first control point,
    // second control point.
    struct epsfDesc {
        float x = 0, y = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    enum CurveMode { CurveBoth = 1, CurveToEnd = 2, CurveFromHere = 4 };

    bool parseOpened();
    bool myFgets(Line& line);
    void newSet(const epsfDesc& d);
    void addSetL(const epsfDesc& d);
    void addSetC(const epsfDesc& d, int mode);
    void closeSet();
    void addPoint(float x, float y);
    void startPiece(int kind);
    // Whether n more points fit the path.
    bool roomFor(int n);

    IllustratorFormat& m_format;
    bool m_closed = false;
    std::vector<float> m_points;
    std::vector<int> m_pieceStarts;
    std::vector<int> m_pieceKinds;
    int m_pointCount = 0;
    // A moveto opened the path being read and no painting operator ended it.
    bool m_open = false;
    bool m_overflowLogged = false;
    long long m_bytesRead = 0;
};
