// Markers, tags and codes of version-6 native files: 4-byte words compared
// byte for byte.
#pragma once

#include "Ilvo7Tags.h"

#include <cstring>

namespace Ilvo6Layout {

inline bool is(const char* op, const char* word)
{
    return std::memcmp(op, word, 4) == 0;
}

// Both versions open with the same magic; the version number tells them apart.
inline constexpr const char* kMagic = Ilvo7Tag::kMagicReduced;
inline constexpr const char* kTopBlock = "BLOK";
inline constexpr const char* kInnerBlock = "blok";
inline constexpr const char* kFileEnd = "EOF ";
inline constexpr const char* kRecordEnd = "eof ";

// Top-level blocks.
inline constexpr const char* kShape = "SHAP";
inline constexpr const char* kView = "VIEW";

// Elements.
inline constexpr const char* kGeometry = "geom";
inline constexpr const char* kGroup = "grup";
inline constexpr const char* kSpot = "spot";
inline constexpr const char* kCamera = "came";

// Attribute blocks.
inline constexpr const char* kColour = "colr";
inline constexpr const char* kName = "name";
inline constexpr const char* kInfo = "info";
inline constexpr const char* kRef = "ref ";
inline constexpr const char* kNurbs = "nurb";
inline constexpr const char* kSmooth = "smoo";
inline constexpr const char* kCassures = "cass";
inline constexpr const char* kMatrix = "matx";
inline constexpr const char* kTmpInfos = "tmpi";
inline constexpr const char* kOccurrences[3] = {"occe", "occv", "occf"};
inline constexpr const char* kControl = "ctrl";

// Stamps that are interpreted.
inline constexpr const char* kRender = "rnd ";
inline constexpr const char* kShader = "shad";
inline constexpr const char* kSubdivision = "subc";
inline constexpr const char* kEdgeValues = "bler";
inline constexpr const char* kVertexValues = "blvr";

// Shader kinds of a shader stamp.
inline constexpr int kShaderNamedOnly = -1255;
inline constexpr int kShaderNone1 = -1247;
inline constexpr int kShaderNone2 = -1246;
inline constexpr int kShaderInverted = -1245;
inline constexpr int kShaderMaterial = -1244;
inline constexpr int kImageBinding = -1244;

// History codes.
inline constexpr int kExtrude = 0x400000;
inline constexpr int kSweep = 0x200000;
inline constexpr int kRuled = 0x800000;
inline constexpr int kCoons = 0x80000;
inline constexpr int kGordon = 0x100000;
inline constexpr int kSmoothing = 0x40000;

// Versions that changed the history records.
inline constexpr int kVersionOptions = 501;    // options word of extrude and sweep
inline constexpr int kVersionNoIndexList = 600; // the old index list after it
inline constexpr int kVersionNetwork = 550;    // network of the gordon record

// Options word.
inline constexpr int kCloseBottom = 4;
inline constexpr int kCloseTop = 2;

// Smoothing modes.
inline constexpr int kSmoothCreases = 0x20;
inline constexpr int kSmoothThirdValue = 0xC0;

} // namespace Ilvo6Layout
