// File layer of the native readers and of every writer: typed values as
// big-endian binary or blank-separated clear text, record framing with
// back-patched sizes, the native header, and latched errors.
//
// Widths are fixed whatever the platform: short 2 bytes, int and "long" 4,
// float 4; doubles travel as 4-byte floats. Clear-text numbers are written
// and read in the C locale.
//
// Reading treats the file as hostile: every count goes through checkCount
// before anything is allocated, a short read yields zeros and latches the
// read error, and once a message is stored nothing more is transferred.
#pragma once

#include "NoxExport.h"

#include "KString.h"
#include "NoxTextBlocks.h"
#include "ProgressBar.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class NOX_EXPORT IlvoFile : public ProgressBar {
public:
    static constexpr const char* kMsgCannotOpen = "Cannot open given file\n";
    static constexpr const char* kMsgNotValid = "Not a valid file\n";
    // Longest clear-text line remainder discarded before a tag.
    static constexpr int kMaxSkippedLine = 100;

    IlvoFile();
    IlvoFile(const IlvoFile&) = delete;
    IlvoFile& operator=(const IlvoFile&) = delete;
    ~IlvoFile() override;

    // Appends ext (a '.' is put in front when missing) unless name already
    // ends with it, byte for byte; dirOut, when given, receives the directory
    // part (up to the last '/', ':' or '\\'). Null on failure, nothing changed.
    virtual std::FILE* openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText);
    // Reads from memory instead of a file (tests, fuzzing); the bytes must
    // outlive the read.
    std::FILE* openBuffer(const void* data, std::size_t size, bool clearText);
    virtual void closeFile();
    // Closes the file, keeps a copy of the message, stops progress; false.
    virtual bool onError(const char* message);
    // The stored message, or null.
    const char* getErrorMessage() const { return m_hasError ? m_error.c_str() : nullptr; }
    // Where the first stored message was given, for diagnosing a damaged
    // file behind its fixed message: the byte offset in the file (-1 when no
    // file was open) and the record then being read (empty outside one).
    std::int64_t getErrorOffset() const { return m_errorOffset; }
    const std::string& getErrorRecord() const { return m_errorRecord; }
    bool isOpen() const { return m_file != nullptr; }
    std::FILE* getFile() const { return m_file; }

    bool writeCheck(bool ok);
    // Any failed write since the last open, text writes and the final flush
    // of closeFile included.
    bool hasWriteError() const { return m_writeError; }
    // Latched by a short or failed read since the last open.
    bool hasReadError() const { return m_readError; }

    // The record a reader is in, as getErrorRecord reports it; null or empty
    // outside any record.
    void setErrorContext(const char* record, std::size_t length);

    bool isClearText() const { return m_clearText; }
    void setClearText(bool on) { m_clearText = on; }
    void setNativeByteOrder(bool on) { m_nativeByteOrder = on; }

    // Shortest "%g"-style text that reads back as the same float (no blank,
    // no NUL; NoxNumberText::putFloat); a cap below kMaxFloat (16) gets
    // nothing.
    static std::size_t formatFloat(float v, char* buf, std::size_t cap);

    // Text written in place: room for n bytes (at most kTextRoom) at the end
    // of the text gathered so far, then commitText with the end of what was
    // written there (false when making the room failed). A text writer lays out a
    // whole line this way with one check instead of one call per token.
    // Nothing else may write between the two.
    static constexpr std::size_t kTextRoom = std::size_t(16) << 10;
    char* textRoom(std::size_t n)
    {
        if (n > m_text.size() - m_textUsed)
            makeTextRoom(n);
        return m_text.data() + m_textUsed;
    }
    bool commitText(const char* end)
    {
        if (!m_file || m_hasError)
            return writeCheck(false);
        const std::size_t n = std::size_t(end - (m_text.data() + m_textUsed));
        m_textUsed += n;
        m_pos += std::int64_t(n);
        // The flush that made the room failed: the text before it is lost.
        const bool ok = !m_textFlushFailed;
        m_textFlushFailed = false;
        return ok;
    }

    // The text of a run of independent items, as NoxTextBlocks::Run
    // describes it: bound(from, to) bytes at most for items [from, to),
    // format(from, to, out) writing them. A long run is formatted on several
    // threads, which then call both at once; the bytes are the same.
    template <class Bound, class Format>
    bool writeTextRun(std::size_t count, const Bound& bound, const Format& format)
    {
        const NoxTextBlocks::Callables<Bound, Format> items{bound, format};
        return writeTextRun(items.run(count));
    }
    bool writeTextRun(const NoxTextBlocks::Run& run);
    // work(from, to) over items [0, count) cut as a text run of that bound
    // is, on its threads: for text a writer lays out in memory of its own
    // before it writes it.
    template <class Bound, class Work>
    void forEachTextBlock(std::size_t count, const Bound& bound, const Work& work)
    {
        const auto none = [&work](std::size_t from, std::size_t to, char* out) {
            work(from, to);
            return out;
        };
        const NoxTextBlocks::Callables<Bound, decltype(none)> items{bound, none};
        forEachTextBlock(items.run(count));
    }
    void forEachTextBlock(const NoxTextBlocks::Run& run);
    // Threads and block size of text runs (tests); zeros choose.
    void setTextTuning(const NoxTextBlocks::Tuning& tuning) { m_textTuning = tuning; }

    static void reverseByteOrder(void* p, unsigned count, unsigned size);
    static void reverseBytes(void* p, int count, int size);
    unsigned localWrite(void* p, unsigned size, unsigned count);
    unsigned localRead(void* p, unsigned size, unsigned count);

    // Position in bytes from the start, length of the file being read.
    std::int64_t tell() const { return m_pos; }
    std::int64_t fileLength() const { return m_length; }
    std::int64_t bytesLeft() const { return m_length > m_pos ? m_length - m_pos : 0; }
    bool seek(std::int64_t pos);
    // The one count budget of every reader: true when n elements of elemSize
    // bytes can still be in what is left to read (readBudget(); in clear text
    // each takes at least one byte). Otherwise, and for n < 0, fails the read
    // with kMsgNotValid and answers false; with no file open it answers false
    // and latches the read error, without a message.
    bool checkCount(std::int64_t n, int elemSize);
    // The same test without failing the read: for readers that end their
    // reading themselves at a count the file cannot hold.
    bool fitsBudget(std::int64_t n, int elemSize) const;
    // Bytes a count may still claim: the rest of the file here; a reader that
    // knows the end of the record it is in narrows it to that.
    virtual std::int64_t readBudget() const { return bytesLeft(); }

    // Scalars.
    bool writeShort(std::int16_t v);
    std::int16_t readShort();
    bool writeInt(std::int32_t v);
    std::int32_t readInt();
    bool writeULong(std::uint32_t v);
    std::uint32_t readULong();
    bool writeFloat(float v);
    float readFloat();
    bool writeDoubleAsFloat(double v);
    double readDoubleAsFloat();
    bool writeChar(char c);
    char readChar();
    bool writeWChar(char16_t c);
    char16_t readWChar();

    // Arrays; no count is written. Clear text braces them: "\n{ " ... "} ".
    bool writeULongs(int n, const std::uint32_t* v);
    bool writeFloats(int n, const float* v);
    bool writeDoubleAsFloats(int n, const double* v);
    bool writeIndices(int n, const std::int32_t* v);
    bool writeLongAsIndices(int n, const std::uint32_t* v);
    // Allocated with new[]; null for n == 0 or on failure (the braces of an
    // empty clear-text array are consumed).
    std::uint32_t* readULongs(int n);
    std::int32_t* readIndices(int n);
    std::uint32_t* readLongAsIndices(int n);
    float* readFloats(int n);
    double* readDoubleAsFloats(int n);
    // Into the caller's array; false for n == 0 or a null array.
    bool readULongs(int n, std::uint32_t* out);
    bool readFloats(int n, float* out);
    bool readDoubleAsFloats(int n, double* out);

    // Strings.
    bool writeString(int n, const char* s);
    bool writeWholeString(const char* s);
    bool writeWholeString(const std::string& s);
    bool writeWString(int n, const char16_t* s);        // little-endian units
    bool writeStringUnicode(int n, const char16_t* s);  // big-endian units
    char* readString(int n);                            // n bytes exactly
    char16_t* readWString(int n);                       // little-endian units
    char16_t* readWString2(int n);                      // big-endian units

    // Names of the native container: a count, then the characters. In clear
    // text one blank separates the count from the characters.
    bool writeName(const char* s);                      // 8-bit; null writes count 0
    bool writeName(const std::string& s);
    bool writeNameUnicode(const char16_t* s);           // "U2": UTF-16 big-endian
    bool readName(std::string& out);
    bool readNameUnicode(KString& out);                 // "U2"
    bool readNameUnicodeOld(KString& out);              // legacy "U": little-endian
    // Raw bytes after an int32 count (packed flag arrays, streams, pixels).
    bool writeCountedBytes(int n, const unsigned char* bytes);
    bool readCountedBytes(std::vector<unsigned char>& out);
    // n raw bytes, after the single blank that follows a count in clear text.
    bool readRawBytes(int n, unsigned char* out);

    // Record framing.
    bool writeTag(const char* tag8);  // clear text: "\n" then the tag
    bool readTag(char tag8[8]);       // clear text: discards the line's rest first
    bool readHeader();
    // The magic the last readHeader accepted ("MORV", "TARV", "ILVO"), empty
    // before one.
    const char* headerMagic() const { return m_headerMagic; }
    void markPosition();
    // Patches the innermost open record's size; false (and the write error)
    // when the record outgrew 2 GiB or the patch failed, false alone when no
    // record is open. Clear text has no sizes: true.
    bool writeSize();
    int openRecordDepth() const { return int(m_marks.size()); }

    // Discards the current line, however long.
    void skipLine();

protected:
    // n UTF-16 units, NUL-terminated; null when the count does not fit.
    char16_t* readWideUnits(int n, bool bigEndian);

    int getc_();
    void ungetc_(int c);
    void skipBlanks();
    bool readToken(char* buf, int cap);
    void skipToken();
    bool skipBrace(char brace);
    void skipCountSeparator();
    bool readWideName(KString& out, bool bigEndian);
    bool printText(const char* s, std::size_t n);
    // Hands the text tokens gathered so far to the stream; every other use of
    // m_file while writing text comes after it. False when the write failed.
    bool flushText();
    void failRead();
    std::size_t rawRead(void* p, std::size_t n);
    bool rawWrite(const void* p, std::size_t n);
    // n bytes straight to the file descriptor, after the stream's buffer and
    // the text stage are emptied.
    bool writeDirect(const void* p, std::size_t n);
    // Starts a run written by m_runWriter's thread at the current place,
    // after the text and the stream's buffer reach the file; m_runOpen stays
    // false when the thread cannot be had. A new writer holds at most
    // heldBytes on their way. False when that flush failed.
    bool startRun(std::size_t heldBytes);
    // Binary bytes while a run is open are gathered in m_binary, then handed
    // on whole; put in the file's byte order on the way (words).
    void binaryRoom();
    bool stageBinary(const void* p, std::size_t n);
    bool stageBinaryWords(const std::uint32_t* words, std::size_t n);
    // m_binary's bytes go to the writer, after the text tokens before them.
    void handOnBinary();
    // Puts n bytes at a place of the file written before, within the run.
    bool patchRun(std::int64_t at, const unsigned char* bytes, std::size_t n);
    // Waits until that text is in the file; false when a write of it failed.
    bool finishRunText();
    // The same, and the writer's thread stopped.
    bool endRunText();

    std::FILE* m_file = nullptr;
    std::string m_error;
    bool m_hasError = false;
    std::string m_errorContext;
    std::int64_t m_errorOffset = -1;
    std::string m_errorRecord;
    std::vector<std::int64_t> m_marks;
    bool m_clearText = true;
    char m_headerMagic[5] = {};
    bool m_nativeByteOrder = false;
    bool m_writeError = false;
    bool m_readError = false;
    std::int64_t m_pos = 0;
    std::int64_t m_length = 0;

private:
    template <class T>
    bool readTextInteger(T& v);
    bool readTextFloat(double& v, bool single);
    template <class T>
    bool writeBinary(T v);
    template <class T>
    T readBinary();
    void makeTextRoom(std::size_t n);
    bool writeTextInt(long long v, const char* suffix);
    bool writeTextFloat(float v);
    // In clear text each value is put by text(out, value), which answers
    // the end; textBytes bounds what it writes.
    template <class T, class W>
    bool writeArray(int n, const T* v, std::size_t textBytes, const W& text);
    template <class W>
    bool readArrayInto(int n, W* out, int kind);
    template <class W>
    W* readArrayNew(int n, int kind);
    template <class W>
    bool readArrayCaller(int n, W* out, int kind);

    char m_back[16] = {};
    int m_nBack = 0;
    std::vector<unsigned char> m_scratch;
    std::vector<char> m_ioBuffer;
    // Text tokens on their way to the stream: text writers write a token of a
    // few bytes at a time, and one stream call each cost more than making it.
    std::vector<char> m_text;
    std::size_t m_textUsed = 0;
    bool m_textFlushFailed = false;
    NoxTextBlocks::Tuning m_textTuning;
    // Helpers of long text runs, kept while the file is open.
    std::unique_ptr<NoxTextBlocks::Pool> m_textPool;
    // Text of long runs, written behind the caller; while m_runOpen,
    // nothing else reaches the file before it.
    std::unique_ptr<NoxTextBlocks::OrderedWriter> m_runWriter;
    bool m_runOpen = false;
    // Binary bytes of the open run not handed on yet, the first at m_binaryAt.
    NoxTextBlocks::Block m_binary;
    std::size_t m_binaryUsed = 0;
    std::int64_t m_binaryAt = 0;
};

// Keeps a record open for its scope and patches its size on every exit path.
class IlvoRecordScope {
public:
    IlvoRecordScope(IlvoFile& f, const char* tag8) : m_f(f)
    {
        m_f.writeTag(tag8);
        m_f.markPosition();
    }
    IlvoRecordScope(const IlvoRecordScope&) = delete;
    IlvoRecordScope& operator=(const IlvoRecordScope&) = delete;
    ~IlvoRecordScope() { m_f.writeSize(); }

private:
    IlvoFile& m_f;
};
