// The layout shared by the R13 to R2000 decoder and the AC1014 writer: the
// file header and its section locators, the sentinels that frame the
// sections, the object type numbers and the code-page numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dwg {

// The file header: version (6 bytes), 7 bytes of zeros and maintenance
// version, the preview's address (RL), 2 bytes, the code page (RS), the
// number of section locators (RL), the locators (RC number, RL address,
// RL size) and a CRC (RS) over all of it, then kSentinelFileHeaderEnd.
constexpr std::size_t kFileHeaderCodePage = 0x13;
constexpr std::size_t kFileHeaderLocatorCount = 0x15;
constexpr std::size_t kFileHeaderLocators = 0x19;
constexpr std::size_t kLocatorSize = 9;

enum : unsigned {
    kSectionHeaderVars = 0,
    kSectionClasses = 1,
    kSectionObjectMap = 2,
    kSectionFreeSpace = 3,
    kSectionTemplate = 4,
    kSectionAuxHeader = 5,
};

// Whether a CRC that does not match refuses what it guards. Fuzzing builds
// let the damage through, so that the fuzzer's changes reach the decoders
// behind the CRCs instead of all stopping at the first check.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kCrcsRefuse = false;
#else
constexpr bool kCrcsRefuse = true;
#endif

// The file header's CRC is xor-ed with a value that depends on how many
// locators it holds.
std::uint16_t locatorCrcMask(std::uint32_t locators);

using Sentinel = unsigned char[16];
extern const Sentinel kSentinelFileHeaderEnd;
extern const Sentinel kSentinelHeaderVarsBegin;
extern const Sentinel kSentinelHeaderVarsEnd;
extern const Sentinel kSentinelClassesBegin;
extern const Sentinel kSentinelClassesEnd;

// Object map pages hold at most this many bytes of pairs (after their size).
constexpr std::size_t kObjectMapPageMax = 2032;

// Object type numbers of the fixed types; classes number from 500.
enum ObjectType : std::uint16_t {
    kTypeText = 1,
    kTypeAttrib = 2,
    kTypeAttdef = 3,
    kTypeBlock = 4,
    kTypeEndBlk = 5,
    kTypeSeqEnd = 6,
    kTypeInsert = 7,
    kTypeMInsert = 8,
    kTypeVertex2d = 10,
    kTypeVertex3d = 11,
    kTypeVertexMesh = 12,
    kTypeVertexPface = 13,
    kTypeVertexPfaceFace = 14,
    kTypePolyline2d = 15,
    kTypePolyline3d = 16,
    kTypeArc = 17,
    kTypeCircle = 18,
    kTypeLine = 19,
    kTypeDimensionOrdinate = 20,
    kTypeDimensionDiameter = 26,
    kTypePoint = 27,
    kTypeFace3d = 28,
    kTypePolylinePface = 29,
    kTypePolylineMesh = 30,
    kTypeSolid = 31,
    kTypeTrace = 32,
    kTypeShape = 33,
    kTypeViewport = 34,
    kTypeEllipse = 35,
    kTypeSpline = 36,
    kTypeRegion = 37,
    kType3dSolid = 38,
    kTypeBody = 39,
    kTypeRay = 40,
    kTypeXLine = 41,
    kTypeDictionary = 42,
    kTypeMText = 44,
    kTypeLeader = 45,
    kTypeTolerance = 46,
    kTypeMLine = 47,
    kTypeBlockControl = 48,
    kTypeBlockHeader = 49,
    kTypeLayerControl = 50,
    kTypeLayer = 51,
    kTypeStyleControl = 52,
    kTypeStyle = 53,
    kTypeLtypeControl = 56,
    kTypeLtype = 57,
    kTypeViewControl = 60,
    kTypeView = 61,
    kTypeUcsControl = 62,
    kTypeUcs = 63,
    kTypeVportControl = 64,
    kTypeVport = 65,
    kTypeAppidControl = 66,
    kTypeAppid = 67,
    kTypeDimstyleControl = 68,
    kTypeDimstyle = 69,
    kTypeVpEntHdrControl = 70,
    kTypeVpEntHdr = 71,
    kTypeGroup = 72,
    kTypeMLineStyle = 73,
    kTypeOle2Frame = 74,
    kTypeLwPolylineFixed = 77,
    kTypeHatchFixed = 78,
    kTypeXRecord = 79,
    kTypeProxyEntity = 498,
    kTypeProxyObject = 499,
    kFirstClassType = 500,
};

// Class numbers of entities and of other objects.
constexpr std::uint16_t kClassIsEntity = 0x1F2;

// The code page's name for its number in the file header ("ANSI_1252" for
// 30), or empty.
std::string_view codePageName(unsigned number);

} // namespace dwg
