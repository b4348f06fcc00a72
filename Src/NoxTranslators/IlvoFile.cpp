/*
 * Reads and writes a record file in one of two forms, binary values or clear text tokens, with
 * m_clearText choosing between them on each call. Written text gathers in the stage m_text, while
 * large arrays open a run that goes past the stdio stream, through a writer thread where one can
 * be started. Bytes still waiting in a stage or block must go out in file order, so the write
 * paths flush or hand them on before taking another route. m_pos counts bytes as they are
 * accepted, not as they reach the disk, and record sizes are worked out from it. Failures latch in
 * m_writeError and m_readError, and short reads are filled with zeros, so callers may check once
 * after many calls.
 */
#include "IlvoFile.h"
#include "ByteOrder.h"
#include "CountBudget.h"
#include "Ilvo7Tags.h"
#include "NoxNumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <cerrno>
#include <unistd.h>

namespace {

constexpr std::size_t kIoBufferSize = 1 << 20;
// Reading, the stream's buffer stays in cache: the system copies the file
// into it, and readers take large arrays in blocks larger than it, which the
// stream reads straight into the reader's block.
constexpr std::size_t kReadBufferSize = std::size_t(64) << 10;
// Size of the stage m_text, where clear text tokens gather before they go to the stream in one
// write. openFile gives a binary file an empty stage.
constexpr std::size_t kTextStage = std::size_t(64) << 10;
// Long text runs reach the file in pieces of this size at its multiples,
// with this many held at most while a thread writes them.
constexpr std::size_t kRunPiece = std::size_t(256) << 10;
constexpr std::size_t kRunHeld = std::size_t(32) << 20;
// Binary runs are copies of the scene's arrays: a few blocks on their way
// keep the writer busy.
constexpr std::size_t kBinaryHeld = std::size_t(4) << 20;

locale_t cLocale()
{
    // Made once and never freed. readTextFloat passes it to strtof_l and strtod_l, so that a
    // process locale with a decimal comma cannot change how a number is read.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

bool isBlank(int c)
{
    // A fixed set of characters, whatever the locale. EOF is not among them, which is what ends
    // the loop in skipBlanks at the end of the file.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

IlvoFile::IlvoFile() = default;

std::size_t IlvoFile::formatFloat(float v, char* buf, std::size_t cap)
{
    // Refuses on the worst case, not on this value: a buffer shorter than kMaxFloat gives 0 even
    // if the digits of v would have fitted.
    if (cap < NoxNumberText::kMaxFloat)
        return 0;
    return std::size_t(NoxNumberText::putFloat(buf, v) - buf);
}

IlvoFile::~IlvoFile()
{
    closeFile();
}

// Opens the new file before closing the one in use, so a failed open returns null and leaves the
// current file and its state as they were. dirOut is filled before the open and therefore also
// when the open fails; the caller must give it room for the directory part and a terminating zero.
std::FILE* IlvoFile::openFile(const char* name, const char* ext, char* dirOut, const char* mode, bool clearText)
{
    if (!name || !mode)
        return nullptr;
    std::string path(name);
    if (ext) {
        std::string e(ext);
        if (e.empty() || e[0] != '.')
            e.insert(e.begin(), '.');
        const std::size_t dot = path.rfind('.');
        // The extension is added unless the name already ends in it. "a.xyz" with ext "xyz" has
        // its dot at 1 and 5 - 1 = 4 characters from there, the length of ".xyz", so it stays.
        // "a.b" becomes "a.b.xyz". The comparison is case-sensitive, so "a.XYZ" gets the extension
        // too.
        const bool endsWith = dot != std::string::npos && path.size() - dot == e.size() &&
                              path.compare(dot, e.size(), e) == 0;
        if (!endsWith)
            path += e;
    }
    if (dirOut) {
        // The directory part keeps its separator: "dir/a.x" has the cut at 3, so 4 characters,
        // "dir/", are copied. A name without a separator gives an empty string.
        const std::size_t cut = path.find_last_of("/:\\");
        const std::size_t n = cut == std::string::npos ? 0 : cut + 1;
        std::memcpy(dirOut, path.data(), n);
        dirOut[n] = '\0';
    }
    std::FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return nullptr;
    // This has to come before m_ioBuffer is resized: the old stream may still hold unwritten bytes
    // in that buffer, and resizing could free it under the stream.
    if (m_file)
        closeFile();
    m_ioBuffer.resize(mode[0] == 'r' ? kReadBufferSize : kIoBufferSize);
    // setvbuf is only allowed before the first other operation on the stream, so it comes ahead of
    // the seeks below. The stream goes on using m_ioBuffer until fclose, and the vector must not
    // change size while the file is open.
    std::setvbuf(f, m_ioBuffer.data(), _IOFBF, m_ioBuffer.size());
    m_file = f;
    m_clearText = clearText;
    m_text.resize(clearText ? kTextStage : 0);
    m_textUsed = 0;
    m_textFlushFailed = false;
    m_writeError = false;
    m_readError = false;
    m_hasError = false;
    m_error.clear();
    m_marks.clear();
    m_nBack = 0;
    m_pos = 0;
    m_length = 0;
    // Measures the length by seeking to the end and then returns to the start. If the seek fails,
    // as on a pipe, the length stays 0.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long len = std::ftell(f);
        m_length = len > 0 ? len : 0;
    }
    std::fseek(f, 0, SEEK_SET);
    // The progress bar takes an int, so the length of a file over 2 GB is capped at INT_MAX.
    initProgressBar(int(std::min<std::int64_t>(m_length, INT_MAX)));
    return f;
}

std::FILE* IlvoFile::openBuffer(const void* data, std::size_t size, bool clearText)
{
    // The stream reads straight from the caller's memory, which must stay valid until the file is
    // closed. The mode is read-only, so the const_cast never leads to a write. fmemopen may refuse
    // a size of 0, so an empty buffer is opened as /dev/null, which reads as an empty file.
    std::FILE* f = size ? fmemopen(const_cast<void*>(data), size, "rb") : std::fopen("/dev/null", "rb");
    if (!f)
        return nullptr;
    if (m_file)
        closeFile();
    m_file = f;
    m_clearText = clearText;
    m_text.clear();
    m_textUsed = 0;
    m_textFlushFailed = false;
    m_writeError = false;
    m_readError = false;
    m_hasError = false;
    m_error.clear();
    m_marks.clear();
    m_nBack = 0;
    m_pos = 0;
    m_length = std::int64_t(size);
    initProgressBar(int(std::min<std::int64_t>(m_length, INT_MAX)));
    return f;
}

// Does nothing to the file when none is open, so the destructor and the open functions can call it
// freely. The error flags are left as they are: a caller reads m_writeError after closing to learn
// whether the data got out.
void IlvoFile::closeFile()
{
    if (m_file) {
        stopProgressBar();
        // Buffered bytes reach the disk only here: a full disk shows up now.
        const bool flushed = flushText() && std::fflush(m_file) == 0;
        // The writer thread works on the stream's file descriptor, so it has to be gone before
        // fclose gives that descriptor up.
        m_runWriter.reset();
        if (std::fclose(m_file) != 0 || !flushed)
            m_writeError = true;
    }
    m_file = nullptr;
    m_textPool.reset();
    m_marks.clear();
    m_nBack = 0;
    m_pos = 0;
    m_length = 0;
}

void IlvoFile::setErrorContext(const char* record, std::size_t length)
{
    m_errorContext.assign(record ? record : "", record ? length : 0);
}

// Always returns false, so that callers can write "return onError(...)". A message latches the
// error and closes the file, after which reads and writes fail at their first check. A null
// message also closes the file, but clears the error.
bool IlvoFile::onError(const char* message)
{
    // Only the first error sets the offset and the record. A later message replaces the text in
    // m_error but keeps where the trouble began. The offset must be taken here, while the file is
    // still open.
    if (message && !m_hasError) {
        m_errorOffset = m_file ? tell() : -1;
        m_errorRecord = m_errorContext;
    }
    if (m_file) {
        flushText();
        endRunText();
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_textUsed = 0;
    m_nBack = 0;
    if (message) {
        m_error = message;
        m_hasError = true;
    } else {
        m_error.clear();
        m_hasError = false;
    }
    stopProgressBar();
    return false;
}

// Latches a failure and passes the result through. It never resets m_writeError, so a later
// successful write cannot hide an earlier loss.
bool IlvoFile::writeCheck(bool ok)
{
    if (!ok)
        m_writeError = true;
    return ok;
}

void IlvoFile::reverseByteOrder(void* p, unsigned count, unsigned size)
{
    NoxByteOrder::swapEach(p, count, size);
}

void IlvoFile::reverseBytes(void* p, int count, int size)
{
    if (count > 0 && size > 0)
        reverseByteOrder(p, unsigned(count), unsigned(size));
}

void IlvoFile::failRead()
{
    m_readError = true;
}

// Fills all n bytes whatever happens: what the file could not give becomes zero and the read error
// is latched. The return value is the number of bytes really read, so callers that ignore it still
// see defined data.
std::size_t IlvoFile::rawRead(void* p, std::size_t n)
{
    auto* out = static_cast<unsigned char*>(p);
    std::size_t got = 0;
    if (n == 0)
        return 0;
    if (!m_file || m_hasError) {
        std::memset(p, 0, n);
        if (n)
            failRead();
        return 0;
    }
    // Pushed-back characters come first, last in, first out. ungetc_ took them off m_pos, so
    // counting them in got below adds them again.
    while (got < n && m_nBack > 0)
        out[got++] = (unsigned char)m_back[--m_nBack];
    if (got < n)
        got += std::fread(out + got, 1, n - got, m_file);
    m_pos += std::int64_t(got);
    if (got < n) {
        std::memset(out + got, 0, n - got);
        failRead();
    }
    return got;
}

// Raw bytes take one of three routes: into the text stage if they fit there, into the open run's
// block for binary, or otherwise to the stream after the stage has been flushed, so that earlier
// tokens stay ahead of them.
bool IlvoFile::rawWrite(const void* p, std::size_t n)
{
    if (!m_file || m_hasError)
        return writeCheck(false);
    // In text, strings go with the tokens around them.
    if (m_clearText && n > 0 && n <= m_text.size() - m_textUsed) {
        std::memcpy(m_text.data() + m_textUsed, p, n);
        m_textUsed += n;
        m_pos += std::int64_t(n);
        return true;
    }
    // Binary bytes after a run's go with it.
    if (m_runOpen && !m_clearText)
        return stageBinary(p, n) || writeCheck(false);
    if (!flushText())
        return false;
    const std::size_t w = n ? fwrite_unlocked(p, 1, n, m_file) : 0;
    m_pos += std::int64_t(w);
    return writeCheck(w == n);
}

// Writes to the descriptor behind the stream's back. The stream's own buffer must be empty at that
// point, or its older bytes would land after these; startRun flushes it for that reason.
bool IlvoFile::writeDirect(const void* p, std::size_t n)
{
    // The stream's position is only set again by absolute seeks (writeSize,
    // seek), which stay right; nothing asks the stream where it is.
    const int fd = fileno(m_file);
    if (fd < 0)
        return rawWrite(p, n);
    const char* at = static_cast<const char*>(p);
    for (std::size_t left = n; left > 0;) {
        // write may take fewer bytes than it was given, so the loop goes on with the rest. A
        // signal before any byte was written (EINTR) is simply tried again, while a result of 0
        // counts as a failure and cannot make the loop spin.
        const ssize_t w = ::write(fd, at, left);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return writeCheck(false);
        at += w;
        left -= std::size_t(w);
        m_pos += w;
    }
    return true;
}

// Swaps the bytes in the caller's own memory when m_nativeByteOrder is false, so p must be
// writable and its values must not be used afterwards. Returns the number of elements written;
// with a run open that is either all of them or 0.
unsigned IlvoFile::localWrite(void* p, unsigned size, unsigned count)
{
    if (m_hasError || !m_file)
        return 0;
    if (m_runOpen && !m_clearText) {
        if (!m_nativeByteOrder && size > 1)
            reverseByteOrder(p, count, size);
        return writeCheck(stageBinary(p, std::size_t(size) * count)) ? count : 0;
    }
    if (!flushText())
        return 0;
    if (!m_nativeByteOrder && size > 1)
        reverseByteOrder(p, count, size);
    const std::size_t w = std::fwrite(p, size, count, m_file);
    m_pos += std::int64_t(w) * size;
    writeCheck(w == count);
    return unsigned(w);
}

// Returns the number of whole elements read and sets the others to zero. The order of the steps
// matters: the swap covers the full count, and the incomplete tail is cleared after it.
unsigned IlvoFile::localRead(void* p, unsigned size, unsigned count)
{
    const std::size_t bytes = std::size_t(size) * count;
    if (m_hasError || !m_file) {
        if (bytes) {
            std::memset(p, 0, bytes);
            failRead();
        }
        return 0;
    }
    // Only whole elements count. With size 4 and count 3, reading 10 bytes gives 10 / 4 = 2
    // elements, and the last 12 - 8 = 4 bytes are cleared below, the two that did arrive included.
    const std::size_t got = rawRead(p, bytes) / (size ? size : 1);
    if (got && !m_nativeByteOrder && size > 1)
        reverseByteOrder(p, count, size);
    // A partly read element is as missing as an unread one.
    if (got < count)
        std::memset(static_cast<unsigned char*>(p) + got * size, 0, bytes - got * size);
    return unsigned(got);
}

// Staged text belongs at the old position and is flushed before the move; pushed-back characters
// belong there too and are dropped after it. If the seek itself fails, m_pos and the pushed-back
// characters are kept.
bool IlvoFile::seek(std::int64_t pos)
{
    if (!m_file || pos < 0 || !flushText() || std::fseek(m_file, long(pos), SEEK_SET) != 0)
        return false;
    m_nBack = 0;
    m_pos = pos;
    return true;
}

// To be called with a count taken from the file before memory is allocated for it, so that a
// damaged count cannot ask for more elements than the remaining bytes could hold. A count over the
// budget goes to onError, which closes the file.
bool IlvoFile::checkCount(std::int64_t n, int elemSize)
{
    if (!m_file) {
        // Nothing to read: not the file's fault, so no message.
        failRead();
        return false;
    }
    if (!fitsBudget(n, elemSize)) {
        onError(kMsgNotValid);
        return false;
    }
    return true;
}

bool IlvoFile::fitsBudget(std::int64_t n, int elemSize) const
{
    // Pushed-back characters are already counted in bytesLeft(); clear text
    // gives every element at least one character.
    return NoxCountBudget::fits(n, m_clearText ? 1 : elemSize, readBudget());
}

// Clear-text reading --------------------------------------------------------

int IlvoFile::getc_()
{
    if (m_nBack > 0) {
        ++m_pos;
        return (unsigned char)m_back[--m_nBack];
    }
    if (!m_file || m_hasError)
        return EOF;
    const int c = getc_unlocked(m_file);
    if (c != EOF)
        ++m_pos;
    return c;
}

// EOF is ignored, so a caller can hand back whatever it read last without a check. At most sizeof
// m_back characters can wait here; one beyond that is not kept.
void IlvoFile::ungetc_(int c)
{
    if (c == EOF || m_nBack >= int(sizeof m_back))
        return;
    m_back[m_nBack++] = char(c);
    --m_pos;
}

void IlvoFile::skipBlanks()
{
    int c;
    do
        c = getc_();
    while (isBlank(c));
    ungetc_(c);
}

void IlvoFile::skipLine()
{
    int c;
    do
        c = getc_();
    while (c != '\n' && c != EOF);
}

// A token longer than the buffer is consumed whole, but only its first cap - 1 characters are
// stored. cap must be at least 1 for the terminating zero. The blank after the token is given
// back, which leaves a line end for readTag to find.
bool IlvoFile::readToken(char* buf, int cap)
{
    skipBlanks();
    int n = 0;
    int c = getc_();
    while (c != EOF && !isBlank(c)) {
        if (n < cap - 1)
            buf[n++] = char(c);
        c = getc_();
    }
    ungetc_(c);
    buf[n] = '\0';
    return n > 0;
}

void IlvoFile::skipToken()
{
    // Eight bytes are enough for a token of any length, because readToken discards what does not
    // fit.
    char buf[8];
    readToken(buf, sizeof buf);
}

// Consumes one brace token when it is next: writers brace every array, the
// empty ones included, and a reader given a count of 0 must still eat them.
bool IlvoFile::skipBrace(char brace)
{
    skipBlanks();
    const int c = getc_();
    if (c == brace)
        return true;
    ungetc_(c);
    return false;
}

// Collects a sign and digits by hand and then converts them without the locale. No digits, or a
// value outside the range of T, gives 0 and latches the read error; the character that ended the
// number goes back to the stream.
template <class T>
bool IlvoFile::readTextInteger(T& v)
{
    skipBlanks();
    char buf[32];
    int n = 0;
    int c = getc_();
    if (c == '+' || c == '-') {
        buf[n++] = char(c);
        c = getc_();
    }
    while (c >= '0' && c <= '9' && n < int(sizeof buf) - 1) {
        buf[n++] = char(c);
        c = getc_();
    }
    ungetc_(c);
    buf[n] = '\0';
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over: "+42" is
    // parsed from "42".
    const char* s = buf[0] == '+' ? buf + 1 : buf;
    auto r = std::from_chars(s, buf + n, v);
    if (r.ec != std::errc() || r.ptr != buf + n) {
        v = 0;
        failRead();
        return false;
    }
    return true;
}

bool IlvoFile::readTextFloat(double& v, bool single)
{
    skipBlanks();
    char buf[64];
    int n = 0;
    int c = getc_();
    auto isNumChar = [](int ch) {
        return (ch >= '0' && ch <= '9') || ch == '.' || ch == 'e' || ch == 'E' || ch == '+' || ch == '-';
    };
    auto isWordChar = [](int ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
    if (c == '+' || c == '-') {
        buf[n++] = char(c);
        c = getc_();
    }
    // A first letter of i or n means a word such as "inf" or "nan", and then only letters are
    // collected. Otherwise only number characters are, so a number stops at the first letter other
    // than e or E.
    const bool word = c == 'i' || c == 'I' || c == 'n' || c == 'N';
    while (c != EOF && n < int(sizeof buf) - 1 && (word ? isWordChar(c) : isNumChar(c))) {
        buf[n++] = char(c);
        c = getc_();
    }
    ungetc_(c);
    buf[n] = '\0';
    const char* s = buf[0] == '+' ? buf + 1 : buf;
    std::from_chars_result r;
    // A float is parsed as a float rather than as a double narrowed later, since rounding twice
    // can give a neighbouring value.
    if (single) {
        float f = 0;
        r = std::from_chars(s, buf + n, f);
        v = f;
    } else {
        r = std::from_chars(s, buf + n, v);
    }
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone where "%g" scanning gives the
        // overflowed infinity or the underflowed zero or subnormal.
        char* end = nullptr;
        v = single ? double(strtof_l(buf, &end, cLocale())) : strtod_l(buf, &end, cLocale());
        r.ptr = end;
    } else if (r.ec != std::errc() || s == buf + n) {
        v = 0;
        failRead();
        return false;
    }
    // Give back what the number did not use ("1.5e" leaves "e").
    for (const char* p = buf + n; p > r.ptr;)
        ungetc_((unsigned char)*--p);
    return true;
}

// Puts text in the stage and counts it in m_pos at once. An n of 0 is treated as a failed write
// and latches the error, so callers must not pass empty text. Text larger than the whole stage
// goes out through rawWrite, after the stage has been emptied.
bool IlvoFile::printText(const char* s, std::size_t n)
{
    // A failed text write is as lost as a binary one: it latches too.
    if (!m_file || m_hasError || n == 0)
        return writeCheck(false);
    if (m_textUsed + n > m_text.size() && !flushText())
        return false;
    if (n > m_text.size())
        return rawWrite(s, n);
    std::memcpy(m_text.data() + m_textUsed, s, n);
    m_textUsed += n;
    m_pos += std::int64_t(n);
    return true;
}

// Also ends an open run: finishRunText hands the staged text to the writer, so nothing is left for
// the write below. m_pos is not touched, since these bytes were counted when they were staged. The
// stage is emptied even if the write fails, and the error latches.
bool IlvoFile::flushText()
{
    // Text of runs still on its way goes first.
    if (m_runOpen && !finishRunText())
        return false;
    if (m_textUsed == 0)
        return true;
    const std::size_t n = m_textUsed;
    m_textUsed = 0;
    // One writer owns the file: no lock per call.
    return writeCheck(m_file && fwrite_unlocked(m_text.data(), 1, n, m_file) == n);
}

// Scalars -------------------------------------------------------------------

template <class T>
bool IlvoFile::writeBinary(T v)
{
    // localWrite puts it in big-endian order
    return writeCheck(localWrite(&v, sizeof v, 1) == 1);
}

template <class T>
T IlvoFile::readBinary()
{
    T v{};
    if (localRead(&v, sizeof v, 1) != 1)
        return T{};
    return v;
}

// Empties the stage and enlarges it if one item needs more than kTextStage. The resize can move
// m_text, so pointers into it taken earlier are no longer valid. Nothing is returned; a failed
// flush is kept in m_textFlushFailed.
void IlvoFile::makeTextRoom(std::size_t n)
{
    // A failed flush empties the stage as well; the error is latched.
    if (!flushText())
        m_textFlushFailed = true;
    if (m_text.size() < std::max(n, kTextStage))
        m_text.resize(std::max(n, kTextStage));
}

bool IlvoFile::writeTextInt(long long v, const char* suffix)
{
    // The 2 extra characters are for the longest suffix in use, the "l " of writeULong.
    char* p = NoxNumberText::putInt(textRoom(NoxNumberText::kMaxLongLong + 2), v);
    for (; *suffix; ++suffix)
        *p++ = *suffix;
    return commitText(p);
}

bool IlvoFile::writeTextFloat(float v)
{
    char* p = NoxNumberText::putFloat(textRoom(NoxNumberText::kMaxFloat + 1), v);
    *p++ = ' ';
    return commitText(p);
}

bool IlvoFile::writeShort(std::int16_t v)
{
    return m_clearText ? writeTextInt(v, " ") : writeBinary(v);
}

std::int16_t IlvoFile::readShort()
{
    if (!m_clearText)
        return readBinary<std::int16_t>();
    // Read as 32 bits and then narrowed, so a text value beyond 16 bits wraps instead of failing:
    // 40000 comes back as 40000 - 65536 = -25536.
    std::int32_t v = 0;
    readTextInteger(v);
    return std::int16_t(v);
}

bool IlvoFile::writeInt(std::int32_t v)
{
    return m_clearText ? writeTextInt(v, " ") : writeBinary(v);
}

std::int32_t IlvoFile::readInt()
{
    if (!m_clearText)
        return readBinary<std::int32_t>();
    std::int32_t v = 0;
    readTextInteger(v);
    return v;
}

bool IlvoFile::writeULong(std::uint32_t v)
{
    // The value is widened to long long, so the upper half of the range stays positive in text:
    // 4294967295 is written as "4294967295l ".
    return m_clearText ? writeTextInt(v, "l ") : writeBinary(v);
}

std::uint32_t IlvoFile::readULong()
{
    if (!m_clearText)
        return readBinary<std::uint32_t>();
    // "%ul": the number, then the letter l
    std::int64_t v = 0;
    // Parsed in 64 bits because a value such as 3000000000 would be out of range for a signed
    // 32-bit integer. The letter after it is optional: any other character is given back.
    readTextInteger(v);
    const int c = getc_();
    if (c != 'l')
        ungetc_(c);
    return std::uint32_t(v);
}

bool IlvoFile::writeFloat(float v)
{
    return m_clearText ? writeTextFloat(v) : writeBinary(v);
}

float IlvoFile::readFloat()
{
    if (!m_clearText)
        return readBinary<float>();
    double v = 0;
    readTextFloat(v, true);
    return float(v);
}

bool IlvoFile::writeDoubleAsFloat(double v)
{
    // Doubles are stored in float precision, so about seven significant digits survive being
    // written and read back.
    return writeFloat(float(v));
}

double IlvoFile::readDoubleAsFloat()
{
    return double(readFloat());
}

bool IlvoFile::writeChar(char c)
{
    if (m_clearText)
        return printText(&c, 1);
    return writeCheck(localWrite(&c, 1, 1) == 1);
}

char IlvoFile::readChar()
{
    // Takes the very next character without skipping blanks, because writeChar puts no separator
    // around it and a blank may itself be the value.
    if (m_clearText) {
        const int c = getc_();
        if (c == EOF) {
            failRead();
            return 0;
        }
        return char(c);
    }
    char c = 0;
    localRead(&c, 1, 1);
    return c;
}

bool IlvoFile::writeWChar(char16_t c)
{
    // Clear text keeps only the low byte of a unit: 0x20AC is written as the byte 0xAC and
    // readWChar returns 0x00AC.
    if (m_clearText) {
        const char b = char(c & 0xFF);
        return printText(&b, 1);
    }
    return writeBinary(std::uint16_t(c));
}

char16_t IlvoFile::readWChar()
{
    if (m_clearText)
        return char16_t((unsigned char)readChar());
    return char16_t(readBinary<std::uint16_t>());
}

// Arrays --------------------------------------------------------------------

template <class T, class W>
bool IlvoFile::writeArray(int n, const T* v, std::size_t textBytes, const W& text)
{
    // The braces are written even for an empty array, and the readers eat them for a count of 0 as
    // well. Binary arrays have neither braces nor a count, so the caller has to store the count
    // itself.
    if (m_clearText) {
        bool ok = printText("\n{ ", 3);
        if (ok && n > 0) {
            if (!v)
                return writeCheck(false);
            // The first function gives an upper bound for the text of a range, textBytes for each
            // value, and the second writes the text and returns its end. The bound must never be
            // too small, as room is set aside from it before formatting.
            ok = writeTextRun(
                std::size_t(n), [textBytes](std::size_t from, std::size_t to) { return (to - from) * textBytes; },
                [v, &text](std::size_t from, std::size_t to, char* out) {
                    for (std::size_t i = from; i < to; ++i)
                        out = text(out, v[i]);
                    return out;
                });
        }
        if (ok)
            ok = printText("} ", 2);
        return ok;
    }
    if (n <= 0)
        return true;
    if (!v || !m_file || m_hasError)
        return writeCheck(false);
    // Converted in blocks that stay in cache, each one write: large arrays
    // take no scratch of their own size and no second pass through memory.
    // Large ones go to the system past the stream, whose buffer is emptied
    // first: the stream would copy every block into its buffer before
    // writing it. A block of 128 KB stays in the processor's own cache
    // between the conversion and the system's copy of it.
    // With a writer thread they are put in the file's order straight into
    // its blocks, and the export goes on while the thread writes them.
    constexpr std::size_t kBlock = std::size_t(32) << 10;
    const std::size_t count = std::size_t(n);
    const bool direct = count >= kBlock;
    // A true result does not mean that a run is open. Without a writer thread startRun has only
    // emptied the stream, which is what writeDirect in the loop below depends on.
    if (direct && !m_runOpen && !startRun(kBinaryHeld))
        return writeCheck(false);
    // Once a run is open, short arrays take this way too, since their bytes must follow those of
    // the run. Doubles use the loop below, where rawWrite stages the narrowed block.
    if constexpr (sizeof(T) == 4) {
        if (m_runOpen)
            return stageBinaryWords(reinterpret_cast<const std::uint32_t*>(v), count) || writeCheck(false);
    }
    m_scratch.resize(std::min(count, kBlock) * 4);
    unsigned char* const block = m_scratch.data();
    bool ok = true;
    // Steps through the array in blocks of 32768 values: an array of 70000 is written as 32768,
    // 32768 and 4464.
    for (std::size_t at = 0; ok && at < count; at += kBlock) {
        const std::size_t k = std::min(kBlock, count - at);
        const void* from = v + at;
        if constexpr (sizeof(T) == 8) {
            // Doubles travel as floats: narrowed into the block first.
            for (std::size_t i = 0; i < k; ++i) {
                const float f = float(v[at + i]);
                std::memcpy(block + 4 * i, &f, 4);
            }
            from = block;
        } else {
            static_assert(sizeof(T) == 4, "array values are 4 bytes in the file");
        }
        // Narrowed doubles already sit in the scratch block and can be swapped in place. 4-byte
        // values still lie in the caller's const array, so they are swapped while being copied
        // into the block.
        if (!m_nativeByteOrder) {
            if (from == block)
                NoxByteOrder::swapEach(block, k, 4);
            else
                NoxByteOrder::copySwapped32(from, k, block);
            from = block;
        }
        ok = direct && !m_runOpen ? writeDirect(from, k * 4) : rawWrite(from, k * 4);
    }
    return ok;
}

namespace {

// Array values in clear text as the scalar writers put them.
constexpr std::size_t kIntText = NoxNumberText::kMaxLongLong + 2;
constexpr std::size_t kFloatText = NoxNumberText::kMaxFloat + 1;

char* putIntText(char* out, long long v)
{
    out = NoxNumberText::putInt(out, v);
    *out++ = ' ';
    return out;
}

char* putFloatText(char* out, float v)
{
    out = NoxNumberText::putFloat(out, v);
    *out++ = ' ';
    return out;
}

} // namespace

bool IlvoFile::writeULongs(int n, const std::uint32_t* v)
{
    return writeArray(n, v, kIntText, [](char* out, std::uint32_t x) {
        out = NoxNumberText::putInt(out, x);
        out[0] = 'l';
        out[1] = ' ';
        return out + 2;
    });
}

bool IlvoFile::writeFloats(int n, const float* v)
{
    return writeArray(n, v, kFloatText, putFloatText);
}

bool IlvoFile::writeDoubleAsFloats(int n, const double* v)
{
    return writeArray(n, v, kFloatText, [](char* out, double x) { return putFloatText(out, float(x)); });
}

bool IlvoFile::writeIndices(int n, const std::int32_t* v)
{
    return writeArray(n, v, kIntText, [](char* out, std::int32_t x) { return putIntText(out, x); });
}

bool IlvoFile::writeLongAsIndices(int n, const std::uint32_t* v)
{
    // The text shows the value as signed, so 4294967295 is written as "-1". readLongAsIndices
    // reads it with readInt and converts back, which restores the same 32 bits. In binary the two
    // forms do not differ.
    return writeArray(n, v, kIntText, [](char* out, std::uint32_t x) { return putIntText(out, std::int32_t(x)); });
}

// Runs the format function for its own effect and sends no text to the file. Without extra threads
// it gets the whole range and a null output pointer, so the format function must be able to work
// without one.
void IlvoFile::forEachTextBlock(const NoxTextBlocks::Run& run)
{
    if (run.count == 0)
        return;
    if (NoxTextBlocks::threadsFor(run.bound(run.context, 0, run.count), m_textTuning) <= 1) {
        run.format(run.context, 0, run.count, nullptr);
        return;
    }
    if (!m_textPool)
        m_textPool = std::make_unique<NoxTextBlocks::Pool>(NoxTextBlocks::poolThreads(m_textTuning));
    m_textPool->forEach(run, m_textTuning.blockBytes);
}

// Writes the text of run.count items in order. Short runs are formatted piece by piece into the
// stage; long ones are formatted by the pool, and their blocks go past the stream.
bool IlvoFile::writeTextRun(const NoxTextBlocks::Run& run)
{
    if (run.count == 0)
        return true;
    if (!m_file || m_hasError)
        return writeCheck(false);
    const std::size_t total = run.bound(run.context, 0, run.count);
    const int threads = NoxTextBlocks::threadsFor(total, m_textTuning);
    // How many items make a piece is worked out from their mean bound: 1000 items with a total
    // bound of 12000 average 12, so a block size of 6000 takes 500 at a time. Both minimums of 1
    // matter: one prevents a division by zero, the other keeps the loop moving when a single item
    // is larger than a piece.
    if (threads <= 1) {
        // In pieces that fit the text stage, one room check each.
        const std::size_t mean = std::max<std::size_t>(1, total / run.count);
        const std::size_t piece = m_textTuning.blockBytes ? m_textTuning.blockBytes : kTextRoom;
        const std::size_t perPiece = std::max<std::size_t>(1, piece / mean);
        bool ok = true;
        for (std::size_t from = 0; ok && from < run.count; from += perPiece) {
            const std::size_t to = std::min(run.count, from + perPiece);
            // The bound is asked again for this very range, because a piece of long items can need
            // more than the mean suggests.
            char* const out = textRoom(run.bound(run.context, from, to));
            ok = commitText(run.format(run.context, from, to, out));
        }
        return ok;
    }
    if (!m_textPool)
        m_textPool = std::make_unique<NoxTextBlocks::Pool>(NoxTextBlocks::poolThreads(m_textTuning));
    if (m_runOpen) {
        // The bytes since the last run follow its text.
        handOnBinary();
    } else if (!startRun(kRunHeld)) { // the blocks are large: past the stream, which would copy each
        return writeCheck(false);
    }
    // The sink writes each formatted block with writeDirect, which also moves m_pos and latches a
    // failure.
    if (!m_runOpen) { // no writer thread: the blocks as they come
        const NoxTextBlocks::Sink sink{this,
                                       [](void* self, const char* text, std::size_t size) {
                                           return static_cast<IlvoFile*>(self)->writeDirect(text, size);
                                       },
                                       nullptr};
        return m_textPool->formatInOrder(run, m_textTuning.blockBytes, sink);
    }
    // The sink passes whole blocks to the writer thread. m_pos moves on as a block is handed over,
    // before it is on the disk, and a failure the writer reports ends the formatting.
    const NoxTextBlocks::Sink sink{this, nullptr, [](void* self, NoxTextBlocks::Block& block, std::size_t size) {
                                       IlvoFile& f = *static_cast<IlvoFile*>(self);
                                       f.m_pos += std::int64_t(size);
                                       f.m_runWriter->take(block, size);
                                       return !f.m_runWriter->failed();
                                   }};
    return m_textPool->formatInOrder(run, m_textTuning.blockBytes, sink) || writeCheck(false);
}

// Prepares the file for writes past the stream. It fails only if flushing does; whether a writer
// thread took over is told by m_runOpen alone. A writer left from an earlier run is used again
// with the limit it was made with, so heldBytes then has no effect.
bool IlvoFile::startRun(std::size_t heldBytes)
{
    // Both layers must be empty first, the text stage and then the stream's buffer, so that the
    // file really ends at m_pos, where the writer is told to start.
    if (!flushText() || std::fflush(m_file) != 0)
        return false;
    const int fd = fileno(m_file);
    if (!m_runWriter && fd >= 0)
        m_runWriter = std::make_unique<NoxTextBlocks::OrderedWriter>(fd, kRunPiece, heldBytes);
    m_runOpen = m_runWriter && m_runWriter->started();
    if (m_runOpen)
        m_runWriter->startAt(m_pos);
    m_binaryUsed = 0;
    return true;
}

// Only valid while a run is open. The binary block goes first because binaryRoom hands on staged
// text before any new binary bytes are added: when both hold something, the text is the newer one.
// The text is copied, as the stage keeps its memory.
void IlvoFile::handOnBinary()
{
    if (m_binaryUsed > 0) {
        m_runWriter->take(m_binary, m_binaryUsed);
        m_binaryUsed = 0;
    }
    if (m_textUsed > 0) {
        m_runWriter->copy(m_text.data(), m_textUsed);
        m_textUsed = 0;
    }
}

namespace {

// What the native writers hand on at a time: large enough that the writer
// thread makes few calls, small enough to stay in cache while filled.
constexpr std::size_t kBinaryBlock = std::size_t(256) << 10;

} // namespace

// Room in m_binary, which is handed on when full; a block the writer gives
// back that is much smaller (a copy of short text) is not used for this.
void IlvoFile::binaryRoom()
{
    // Text tokens gathered before these bytes go first.
    if (m_textUsed > 0)
        handOnBinary();
    // m_binaryAt is the file position of the block's first byte. patchRun needs it to find a
    // position inside the block, so it is set whenever an empty block is about to be filled.
    if (m_binaryUsed == 0)
        m_binaryAt = m_pos;
    if (m_binaryUsed < m_binary.capacity)
        return;
    if (m_binaryUsed > 0)
        m_runWriter->take(m_binary, m_binaryUsed);
    m_binaryAt += std::int64_t(m_binaryUsed);
    m_binaryUsed = 0;
    // After the handover m_binary may be a block that came back from the writer. Under a quarter
    // of kBinaryBlock, which is 65536 bytes, it is replaced by one of full size.
    if (m_binary.capacity < kBinaryBlock / 4) {
        m_binary.text.reset(new char[kBinaryBlock]);
        m_binary.capacity = kBinaryBlock;
    }
}

// Copies the bytes into the current block and goes on in the next one when it is full. The writer
// works on its own time, so a false result may stem from an earlier block, and a failure with
// these bytes may only show in a later call.
bool IlvoFile::stageBinary(const void* p, std::size_t n)
{
    const auto* from = static_cast<const char*>(p);
    while (n > 0) {
        binaryRoom();
        const std::size_t k = std::min(n, m_binary.capacity - m_binaryUsed);
        std::memcpy(m_binary.text.get() + m_binaryUsed, from, k);
        m_binaryUsed += k;
        m_pos += std::int64_t(k);
        from += k;
        n -= k;
    }
    return !m_runWriter->failed();
}

bool IlvoFile::stageBinaryWords(const std::uint32_t* words, std::size_t n)
{
    while (n > 0) {
        binaryRoom();
        // Counts the whole words that still fit. With 2 bytes left this is 0, and the word goes
        // through stageBinary, which puts two bytes in this block and two in the next. Without
        // that branch k would stay 0 and the loop would never end.
        std::size_t k = (m_binary.capacity - m_binaryUsed) / 4;
        if (k == 0) {
            // A block's last bytes, too few for a word.
            unsigned char w[4];
            std::memcpy(w, words, 4);
            if (!m_nativeByteOrder)
                NoxByteOrder::swapEach(w, 1, 4);
            if (!stageBinary(w, 4))
                return false;
            ++words;
            --n;
            continue;
        }
        k = std::min(n, k);
        char* const out = m_binary.text.get() + m_binaryUsed;
        if (m_nativeByteOrder)
            std::memcpy(out, words, k * 4);
        else
            NoxByteOrder::copySwapped32(words, k, out);
        m_binaryUsed += k * 4;
        m_pos += std::int64_t(k) * 4;
        words += k;
        n -= k;
    }
    return !m_runWriter->failed();
}

// Overwrites n bytes already accepted at file position at without ending the run, which is how
// writeSize fills in a record's size.
bool IlvoFile::patchRun(std::int64_t at, const unsigned char* bytes, std::size_t n)
{
    // Bytes not handed on yet are mended here; the writer sees to the rest.
    if (m_textUsed > 0)
        handOnBinary();
    // Everything before this position is with the writer, the rest is still in m_binary. If the
    // block starts at 1000, a patch of 4 bytes at 998 sends 2 to the writer and puts the other 2
    // at offsets 0 and 1 of the block.
    const std::int64_t handedOn = m_binaryUsed > 0 ? m_binaryAt : m_pos;
    const std::size_t before =
        at < handedOn ? std::size_t(std::min<std::int64_t>(handedOn - at, std::int64_t(n))) : 0;
    if (before > 0)
        m_runWriter->patch(at, bytes, before);
    for (std::size_t i = before; i < n; ++i) {
        const std::int64_t inBlock = at + std::int64_t(i) - m_binaryAt;
        if (inBlock < 0 || std::size_t(inBlock) >= m_binaryUsed)
            return false;
        m_binary.text[std::size_t(inBlock)] = char(bytes[i]);
    }
    return !m_runWriter->failed();
}

// Ends the run but keeps the writer for the next one. finish gives the final result, so a failure
// that came after the last staging call is latched here.
bool IlvoFile::finishRunText()
{
    if (!m_runOpen)
        return true;
    handOnBinary();
    m_runOpen = false;
    return m_runWriter->finish() || writeCheck(false);
}

// Ends the run and lets the writer go as well, which onError needs before it closes the file.
bool IlvoFile::endRunText()
{
    const bool ok = finishRunText();
    m_runWriter.reset();
    return ok;
}

// Reads n 4-byte values (binary) or n tokens (clear text) into out, as Kind:
// 0 int, 1 unsigned with 'l', 2 float, 3 unsigned written as int; W is the
// element type (double widens a float).
template <class W>
bool IlvoFile::readArrayInto(int n, W* out, int kind)
{
    if (m_clearText) {
        skipBrace('{');
        // Stops at the first value that cannot be read. A read error latched by an earlier call
        // stops it before the first value.
        for (int i = 0; i < n && !m_readError; ++i) {
            switch (kind) {
            case 0: out[i] = W(readInt()); break;
            case 1: out[i] = W(readULong()); break;
            case 2: out[i] = W(readFloat()); break;
            default: out[i] = W(std::uint32_t(readInt())); break;
            }
        }
        skipBrace('}');
        // Clear text gives all values or none: after an error the whole array is set to zero.
        // Binary differs, as values read before the end of the file stay and only the others are
        // zero.
        if (m_readError)
            std::fill(out, out + n, W{});
        return !m_readError;
    }
    if (n <= 0)
        return true;
    m_scratch.resize(std::size_t(n) * 4);
    rawRead(m_scratch.data(), m_scratch.size());
    // Copied out of the byte buffer with memcpy, which needs no alignment, and swapped as an
    // integer before the bits are taken as a float. Kinds 1 and 3 are alike here, since they
    // differ only in their text.
    for (int i = 0; i < n; ++i) {
        std::uint32_t u;
        std::memcpy(&u, m_scratch.data() + std::size_t(i) * 4, 4);
        if (!m_nativeByteOrder)
            u = NoxByteOrder::swapped(u);
        if (kind == 2) {
            float f;
            std::memcpy(&f, &u, 4);
            out[i] = W(f);
        } else if (kind == 0) {
            out[i] = W(std::int32_t(u));
        } else {
            out[i] = W(u);
        }
    }
    return !m_readError;
}

template <class W>
W* IlvoFile::readArrayNew(int n, int kind)
{
    // A null result means a count of 0 or one that checkCount refused. Otherwise the caller owns
    // the array and releases it with delete[]. It is returned even after a short read, so only
    // m_readError shows that values are missing.
    if (n == 0) {
        if (m_clearText) {
            skipBrace('{');
            skipBrace('}');
        }
        return nullptr;
    }
    if (!checkCount(n, 4))
        return nullptr;
    W* out = new W[std::size_t(n)]();
    readArrayInto(n, out, kind);
    return out;
}

std::uint32_t* IlvoFile::readULongs(int n) { return readArrayNew<std::uint32_t>(n, 1); }
std::int32_t* IlvoFile::readIndices(int n) { return readArrayNew<std::int32_t>(n, 0); }
std::uint32_t* IlvoFile::readLongAsIndices(int n) { return readArrayNew<std::uint32_t>(n, 3); }
float* IlvoFile::readFloats(int n) { return readArrayNew<float>(n, 2); }
double* IlvoFile::readDoubleAsFloats(int n) { return readArrayNew<double>(n, 2); }

template <class W>
bool IlvoFile::readArrayCaller(int n, W* out, int kind)
{
    // Returns false for a count of 0 although nothing went wrong: true means that values were
    // stored in out. m_readError tells an empty array from a failed one.
    if (n == 0) {
        if (m_clearText) {
            skipBrace('{');
            skipBrace('}');
        }
        return false;
    }
    if (!checkCount(n, 4))
        return false;
    if (!out) {
        // Keep the stream in step even when the caller has nowhere to put it.
        std::vector<W> sink(static_cast<std::size_t>(n));
        readArrayInto(n, sink.data(), kind);
        return false;
    }
    return readArrayInto(n, out, kind);
}

bool IlvoFile::readULongs(int n, std::uint32_t* out) { return readArrayCaller(n, out, 1); }
bool IlvoFile::readFloats(int n, float* out) { return readArrayCaller(n, out, 2); }
bool IlvoFile::readDoubleAsFloats(int n, double* out) { return readArrayCaller(n, out, 2); }

// Strings -------------------------------------------------------------------

bool IlvoFile::writeString(int n, const char* s)
{
    // Writes neither length nor separator. A count of 0 or less succeeds even with a null pointer,
    // which lets writeName pass on a null name.
    if (n <= 0)
        return true;
    if (!s)
        return writeCheck(false);
    return rawWrite(s, std::size_t(n));
}

bool IlvoFile::writeWholeString(const char* s)
{
    if (!s)
        return false;
    return writeString(int(std::strlen(s)), s);
}

bool IlvoFile::writeWholeString(const std::string& s)
{
    return writeString(int(s.size()), s.data());
}

bool IlvoFile::writeWString(int n, const char16_t* s)
{
    if (n <= 0)
        return true;
    if (!s)
        return writeCheck(false);
    std::vector<unsigned char> b(std::size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        // Low byte first, whatever the machine's order: 0x20AC becomes AC 20. readWString is the
        // reader for this order.
        b[std::size_t(i) * 2] = (unsigned char)(s[i] & 0xFF);
        b[std::size_t(i) * 2 + 1] = (unsigned char)(s[i] >> 8);
    }
    return rawWrite(b.data(), b.size());
}

bool IlvoFile::writeStringUnicode(int n, const char16_t* s)
{
    if (n < 1)
        return true;
    if (!s)
        return writeCheck(false);
    if (m_clearText) {
        std::string b(std::size_t(n), '\0');
        for (int i = 0; i < n; ++i)
            b[std::size_t(i)] = char(s[i] & 0xFF);
        return writeCheck(printText(b.data(), b.size()));
    }
    std::vector<unsigned char> b(std::size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        // High byte first: 0x20AC becomes 20 AC, the order that readWString2 expects.
        b[std::size_t(i) * 2] = (unsigned char)(s[i] >> 8);
        b[std::size_t(i) * 2 + 1] = (unsigned char)(s[i] & 0xFF);
    }
    return rawWrite(b.data(), b.size());
}

char* IlvoFile::readString(int n)
{
    if (!checkCount(n, 1))
        return nullptr;
    // One more than n for the terminating zero. The caller owns the string and releases it with
    // delete[]. After a short read it still has n characters, the missing ones being zero.
    char* s = new char[std::size_t(n) + 1];
    rawRead(s, std::size_t(n));
    s[n] = '\0';
    return s;
}

char16_t* IlvoFile::readWString(int n)
{
    return readWideUnits(n, false);
}

char16_t* IlvoFile::readWString2(int n)
{
    return readWideUnits(n, true);
}

// Clear text holds each unit as its low byte, whichever order the binary
// form gives the units.
char16_t* IlvoFile::readWideUnits(int n, bool bigEndian)
{
    if (!checkCount(n, 2))
        return nullptr;
    char16_t* s = new char16_t[std::size_t(n) + 1];
    if (m_clearText) {
        for (int i = 0; i < n; ++i)
            s[i] = char16_t((unsigned char)readChar());
    } else {
        std::vector<unsigned char> b(std::size_t(n) * 2);
        rawRead(b.data(), b.size());
        // Offset of the high byte in each pair. The bytes 20 AC give 0x20AC with hi = 0
        // (big-endian) and 0xAC20 with hi = 1.
        const std::size_t hi = bigEndian ? 0 : 1;
        for (std::size_t i = 0; i < std::size_t(n); ++i)
            s[i] = char16_t((b[i * 2 + hi] << 8) | b[i * 2 + (1 - hi)]);
    }
    s[n] = 0;
    return s;
}

// Names ---------------------------------------------------------------------

bool IlvoFile::writeName(const char* s)
{
    // A null name is written as a count of 0 with no characters after it.
    const int n = s ? int(std::strlen(s)) : 0;
    return writeInt(n) && writeString(n, s);
}

bool IlvoFile::writeName(const std::string& s)
{
    return writeInt(int(s.size())) && writeString(int(s.size()), s.data());
}

bool IlvoFile::writeNameUnicode(const char16_t* s)
{
    const int n = int(kStrLen16(s));
    return writeInt(n) && writeStringUnicode(n, s);
}

void IlvoFile::skipCountSeparator()
{
    // Eats exactly the one blank that writeInt puts after the count. Skipping all blanks would
    // also take those at the start of the name itself.
    if (m_clearText)
        getc_();
}

bool IlvoFile::readName(std::string& out)
{
    out.clear();
    const std::int32_t n = readInt();
    // The count is only used if it was really read and fits the rest of the file, so resize is not
    // called with a damaged one. If the characters then run short, out keeps n of them,
    // zero-filled, and the result is false.
    if (m_readError || !checkCount(n, 1))
        return false;
    skipCountSeparator();
    out.resize(std::size_t(n));
    rawRead(out.data(), out.size());
    return !m_readError;
}

// A wide name: its unit count, then the units, big-endian ("U2") or
// little-endian (the legacy "U" form).
bool IlvoFile::readWideName(KString& out, bool bigEndian)
{
    out = KString();
    const std::int32_t n = readInt();
    if (m_readError || !checkCount(n, 2))
        return false;
    skipCountSeparator();
    char16_t* s = bigEndian ? readWString2(n) : readWString(n);
    if (!s)
        return false;
    out = KString(s, std::size_t(n));
    delete[] s;
    return !m_readError;
}

bool IlvoFile::readNameUnicode(KString& out)
{
    return readWideName(out, true);
}

bool IlvoFile::readNameUnicodeOld(KString& out)
{
    return readWideName(out, false);
}

bool IlvoFile::writeCountedBytes(int n, const unsigned char* bytes)
{
    // A negative length is stored as 0, which keeps the count in the file in step with the bytes
    // that follow.
    if (n < 0)
        n = 0;
    return writeInt(n) && writeString(n, reinterpret_cast<const char*>(bytes));
}

bool IlvoFile::readCountedBytes(std::vector<unsigned char>& out)
{
    out.clear();
    const std::int32_t n = readInt();
    if (m_readError || !checkCount(n, 1))
        return false;
    skipCountSeparator();
    out.resize(std::size_t(n));
    rawRead(out.data(), out.size());
    return !m_readError;
}

bool IlvoFile::readRawBytes(int n, unsigned char* out)
{
    if (!checkCount(n, 1) || (!out && n > 0))
        return false;
    skipCountSeparator();
    rawRead(out, std::size_t(n));
    return !m_readError;
}

// Records -------------------------------------------------------------------

bool IlvoFile::writeTag(const char* tag8)
{
    // In clear text each tag begins a new line, and readTag finds it by reading up to the next
    // line end. tag8 needs 8 characters but no terminating zero.
    if (m_clearText && !printText("\n", 1))
        return writeCheck(false);
    return rawWrite(tag8, 8);
}

bool IlvoFile::readTag(char tag8[8])
{
    // Stops after kMaxSkippedLine characters, so a file without line ends is not searched through
    // to its end for one tag.
    if (m_clearText) {
        // Rest of the current line, then the tag.
        for (int i = 0; i < kMaxSkippedLine; ++i) {
            const int c = getc_();
            if (c == '\n' || c == EOF)
                break;
        }
    }
    return rawRead(tag8, 8) == 8;
}

// Called at the start of the file. It sets m_clearText from the content, replacing what was passed
// when the file was opened, so it has to run before any other value is read. An unknown or short
// magic closes the file through onError.
bool IlvoFile::readHeader()
{
    char magic[4];
    if (rawRead(magic, 4) != 4 ||
        (std::memcmp(magic, Ilvo7Tag::kMagicComplete, 4) != 0 &&
         std::memcmp(magic, Ilvo7Tag::kMagicAccepted, 4) != 0 && std::memcmp(magic, Ilvo7Tag::kMagicReduced, 4) != 0))
        return onError(kMsgNotValid);
    std::memcpy(m_headerMagic, magic, 4);
    // A probe, not a field: a short file must not latch the read error.
    char probe[8];
    const bool readErrorBefore = m_readError;
    const std::size_t got = rawRead(probe, 8);
    m_readError = readErrorBefore;
    if (got == 8 && std::memcmp(probe, Ilvo7Tag::kClearText, 8) == 0) {
        m_clearText = true;
        return true;
    }
    m_clearText = false;
    // The 8 probed bytes were the beginning of the binary data, so reading goes back to just after
    // the 4-byte magic.
    seek(4);
    return true;
}

// Begins a sized record: writes a 4-byte placeholder and remembers the position after it. The
// marks form a stack, so records can be nested, and each call needs a matching writeSize. Clear
// text stores no sizes, and there both calls do nothing.
void IlvoFile::markPosition()
{
    if (m_clearText)
        return;
    writeInt(0);
    if (m_file)
        m_marks.push_back(m_pos);
}

bool IlvoFile::writeSize()
{
    if (m_clearText)
        return true;
    if (!m_file || m_marks.empty())
        return false;
    // The size counts the bytes after the placeholder. With the placeholder at 100 to 103 the mark
    // is 104; if the record ends at 150, the size 46 is written at 104 - 4 = 100.
    const std::int64_t top = m_marks.back();
    m_marks.pop_back();
    const std::int64_t end = m_pos;
    const std::int64_t size = end - top;
    // The field is a signed 32-bit integer, so a larger record is refused instead of being stored
    // with a wrapped size.
    if (size > std::numeric_limits<std::int32_t>::max())
        return writeCheck(false);
    // Patching in place keeps the run open. The seek below would have to end the run first, for
    // every record.
    if (m_runOpen && !m_clearText) {
        std::uint32_t v = std::uint32_t(std::int32_t(size));
        if (!m_nativeByteOrder)
            NoxByteOrder::swapEach(&v, 1, 4);
        unsigned char bytes[4];
        std::memcpy(bytes, &v, 4);
        return patchRun(top - 4, bytes, 4) || writeCheck(false);
    }
    if (!flushText() || std::fseek(m_file, long(top - 4), SEEK_SET) != 0)
        return writeCheck(false);
    // m_pos has to follow the stream by hand, as fseek is called directly here. writeInt then
    // moves it on by 4, and after the return to the end it is set back, so that the sizes of
    // enclosing records come out right.
    m_pos = top - 4;
    const bool ok = writeInt(std::int32_t(size));
    if (std::fseek(m_file, long(end), SEEK_SET) != 0)
        return writeCheck(false);
    m_pos = end;
    return ok;
}
