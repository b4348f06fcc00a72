// The layout of a TGA image file, shared by the sculpt-map reader and the
// displacement-map writer: the 18-byte header (16-bit fields little-endian),
// the image types, the descriptor bits and the run-length packets.
#pragma once

namespace NoxTGA {

inline constexpr int kHeaderSize = 18;

// Byte offsets of the header fields.
inline constexpr int kIdLength = 0;
inline constexpr int kColorMapType = 1;
inline constexpr int kImageType = 2;
inline constexpr int kFirstEntry = 3;  // 16-bit
inline constexpr int kMapLength = 5;   // 16-bit
inline constexpr int kEntrySize = 7;   // bits per map entry
inline constexpr int kXOrigin = 8;     // 16-bit
inline constexpr int kYOrigin = 10;    // 16-bit
inline constexpr int kWidth = 12;      // 16-bit
inline constexpr int kHeight = 14;     // 16-bit
inline constexpr int kPixelDepth = 16; // bits per pixel
inline constexpr int kDescriptor = 17;

// Colour-map type of a file that carries a map.
inline constexpr int kHasColorMap = 1;

// Image types; the run-length encoded forms add kRleBit.
inline constexpr int kColorMapped = 1;
inline constexpr int kTrueColor = 2;
inline constexpr int kGrey = 3;
inline constexpr int kRleBit = 8;
inline constexpr int kColorMappedRle = kColorMapped | kRleBit;
inline constexpr int kTrueColorRle = kTrueColor | kRleBit;
inline constexpr int kGreyRle = kGrey | kRleBit;

// Descriptor: alpha bits, origin at the right, origin at the top, interleave.
inline constexpr int kAlphaBitsMask = 0x0F;
inline constexpr int kRightToLeft = 0x10;
inline constexpr int kTopToBottom = 0x20;
inline constexpr int kInterleaveShift = 6;

// A packet header: the run bit, and the pixel count less one.
inline constexpr int kRunPacket = 0x80;
inline constexpr int kPacketCountMask = 0x7F;
inline constexpr int kMaxPacketPixels = 128;

} // namespace NoxTGA
