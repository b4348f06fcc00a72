// The OBJ reader's fast path: a range of whole lines parsed on its own, into
// a record that the reader replays into the collector in file order. The
// statements that make up nearly every file (v, vt, vn, f) are kept in flat
// arrays; every other statement, a malformed one and anything that depends
// on what came before the range is kept as an event that the replay handles
// with the reader's own line rules, so that a file read in ranges, on any
// number of threads, gives the calls and messages of a read line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KeywordParser;

struct ObjChunk {
    enum EventKind : std::uint8_t {
        kStatement, // any statement but the four above: the reader's handler at replay
        kMalformed, // one of the four, skipped: said at replay
        kBinary,    // a NUL byte outside a comment: the read stops there
        kSerial,    // a statement continued on the next line: the replay reads
                    // from here line by line (the rest of the range is not parsed)
    };
    struct Event {
        EventKind kind;
        int keyword;
        const char* begin; // the line [begin, end); *end is its line-end character
        const char* end;
        const char* rest; // the text behind the keyword
        // What the range held before the event.
        std::uint32_t vertices, uvs, faces;
    };

    // The text: whole lines, the last one ending in its line-end character,
    // with readable bytes behind end (the line reader's padding).
    const char* begin = nullptr;
    const char* end = nullptr;

    std::vector<float> xyz;     // three per vertex
    std::vector<float> weights; // one per vertex, or none while every weight is 1
    std::vector<float> uvw;     // three per texture coordinate
    std::uint32_t normals = 0;  // no output uses their values
    // Face k uses corners [faceStarts[k], faceStarts[k + 1]) (or up to the
    // last corner). Indices are converted as the collector converts them; one
    // that counts back from the end of its list is converted against the
    // range's own list, and noted, so that the replay adds what came before.
    std::vector<std::uint32_t> faceStarts;
    std::vector<int> corners, cornerUVs;
    std::vector<std::uint32_t> backV, backT; // positions in corners / cornerUVs
    std::vector<Event> events;
    bool readable = false; // a statement other than a comment was read
    std::size_t dropped = 0; // lines longer than the cap
    bool droppedNul = false;

    void clear();
};

// Parses a chunk's text into its record. Reads the text only; several
// parsers may run at once on different chunks of one buffer.
class ObjChunkParser {
public:
    ObjChunkParser(const KeywordParser& keywords, std::size_t maxLine) : m_keywords(keywords), m_maxLine(maxLine) {}
    void parse(ObjChunk& chunk) const;

private:
    void parseText(ObjChunk& chunk) const;

    const KeywordParser& m_keywords;
    std::size_t m_maxLine;
};
