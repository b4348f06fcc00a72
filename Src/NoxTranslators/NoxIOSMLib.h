// Codec between an SMLib B-rep and the byte stream that native files carry
// in "IWBREP3 " records: the B-rep's flat description (IwBrepData) record
// by record, with B-splines as NLib records, big-endian through a
// NoxIOBuffer. Stream versions 30, 31 (attribute index lists) and 32
// (topology values) are read and written; native files use 30.
//
// Results are SMLib statuses: IW_SUCCESS (1000), IW_ERR_BAD_INPUT (1001)
// for a missing buffer or B-rep or an unknown curve or surface tag,
// IW_ERR_NO_OBJECT (1006) for a missing object, and the kit's own codes.
//
// Streams are hostile: every count is checked against the bytes left (at
// the smallest size of what it counts) before anything is allocated, a
// stream that ends inside a record gives IW_ERR_TRUNCATED, composite curves
// nest at most kIwMaxCompositeDepth deep, attribute indices stay below
// kIwMaxAttributes, and MakeTopologyFromData checks every index. A write
// that fails leaves the buffer as it was before.
#pragma once

#include "NoxExport.h"

#include "IwBrep.h"
#include "IwNLib.h"

#include <cstdint>
#include <vector>

class NoxIOBuffer;

class NOX_EXPORT NoxIOSMLib {
public:
    static constexpr unsigned long kNativeVersion = 30;

    explicit NoxIOSMLib(NoxIOBuffer* buffer) : m_buffer(buffer) {}

    // Appends brep's stream to the buffer.
    long writeBrep(const IwBrep* brep, unsigned long version);
    // Reads a stream from the buffer's read position into brep, whose
    // content it replaces on success.
    long readBrep(IwBrep* brep, const IwContext& context, unsigned long version);

private:
    IwStatus writeBrepData(const IwBrepData& data);
    void writeTopologyData(const IwTopologyData& t);
    void writeIndexedAttributes(const std::vector<std::uint32_t>& a);
    void writeIndexList(const IwIndexList& list);
    void writeBrepRegionData(const IwRegionData& r);
    void writeBrepShellData(const IwShellData& s);
    void writeBrepFaceuseData(const IwFaceuseData& u);
    void writeBrepFaceData(const IwFaceData& f);
    void writeBrepLoopData(const IwLoopData& l);
    void writeBrepEdgeuseData(const IwEdgeuseData& e);
    void writeBrepEdgeData(const IwEdgeData& e);
    void writeBrepVertexData(const IwVertexData& v);
    IwStatus writeBrepCurve(const IwCurve* c, unsigned depth);
    IwStatus writeBrepSurface(const IwSurface* s);
    IwStatus my_U_outcur(const IwNLibCurve* c);
    IwStatus my_U_outsur(const IwNLibSurface* s);

    IwStatus readBrepData(IwBrepData& data, IwContext& context);
    IwStatus readTopologyData(IwTopologyData& t);
    IwStatus readIndexedAttributes(std::vector<std::uint32_t>& a);
    IwStatus readIndexList(IwIndexList& list);
    IwStatus readBrepRegionData(IwRegionData& r);
    IwStatus readBrepShellData(IwShellData& s);
    IwStatus readBrepFaceuseData(IwFaceuseData& u);
    IwStatus readBrepFaceData(IwFaceData& f);
    IwStatus readBrepLoopData(IwLoopData& l);
    IwStatus readBrepEdgeuseData(IwEdgeuseData& e);
    IwStatus readBrepEdgeData(IwEdgeData& e);
    IwStatus readBrepVertexData(IwVertexData& v);
    IwStatus readBrepCurve(IwContext& context, unsigned long dimension, unsigned depth, std::unique_ptr<IwCurve>& out);
    IwStatus readBrepSurface(IwContext& context, std::unique_ptr<IwSurface>& out);
    IwStatus my_U_inpcur(IwNLibCurve& c);
    IwStatus my_U_inpsur(IwNLibSurface& s);

    // Typed reads that latch a stream ending too early.
    std::int32_t inLong();
    std::uint32_t inULong();
    std::int16_t inShort();
    double inDouble();
    // A count that is not negative and whose records, of at least
    // minBytes each, fit in what is left.
    IwStatus inCount(std::int32_t& n, int minBytes);
    bool v31() const { return m_version >= 31; }
    bool v32() const { return m_version >= 32; }

    NoxIOBuffer* m_buffer;
    unsigned long m_version = kNativeVersion;
    bool m_short = false;
};

// Signals from the B-rep kit to the host; declared for the kit's interface,
// implemented and called by nothing here.
class IwToNoxSignalMgr {
public:
    virtual ~IwToNoxSignalMgr() = default;
    virtual void signalProgress(long done, long total) = 0;
    virtual void signalMessage(const char* text) = 0;
};
