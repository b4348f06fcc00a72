// Every record tag of the native version-7 scene file: 8 ASCII characters,
// blank-padded, compared as exactly 8 bytes. Readers and writers share these.
#pragma once

namespace Ilvo7Tag {

// Header magics (4 bytes) and the clear-text marker.
inline constexpr char kMagicComplete[] = "MORV";
// Each array holds a terminating null as well, so sizeof gives 5 for these magics and 9 for the
// tags; compare 4 or 8 bytes, not sizeof. Being inline, the constants are one object shared by all
// source files that include them.
inline constexpr char kMagicReduced[] = "ILVO";
inline constexpr char kMagicAccepted[] = "TARV";
inline constexpr char kClearText[] = "CLEARTXT";

// End marker: a tag with no size field.
inline constexpr char kEof[] = "EOF     ";

// Scene structure.
inline constexpr char kInfo[] = "INFO    ";
// The trailing blank belongs to the tag. The layer tags share their first five characters with
// "LAYERNUM", so a comparison that stops early would mix them up.
inline constexpr char kLayerU2[] = "LAYERU2 ";
inline constexpr char kLayerU[] = "LAYERU  ";
inline constexpr char kLayer2[] = "LAYER2  ";
inline constexpr char kLayer[] = "LAYER   ";
inline constexpr char kGroupU2[] = "GROUPU2 ";
inline constexpr char kGroupU[] = "GROUPU  ";
inline constexpr char kGroup[] = "GROUP   ";
// One end tag closes all three group layouts; readGroup(), readGroupUOld() and readGroupAscii()
// each hand it to readNested().
inline constexpr char kEndGroup[] = "ENDGROUP";
inline constexpr char kCtrl[] = "CTRL    ";
// Unlike the group, shape and instance end tags, this one does not end the nested reading:
// readCtrl() reads a counted number of records first and then expects it.
inline constexpr char kEndCtrl[] = "ENDCTRL ";
inline constexpr char kInstU2[] = "INSTU2  ";
inline constexpr char kInstU[] = "INSTU   ";
inline constexpr char kInst[] = "INST    ";
inline constexpr char kInstIndex[] = "INSTIND ";
// Shared by the three instance layouts, whichever tag opened the instance.
inline constexpr char kEndInst[] = "ENDINST ";
inline constexpr char kShapeU2[] = "SHAPEU2 ";
inline constexpr char kShapeU[] = "SHAPEU  ";
inline constexpr char kShape[] = "SHAPE   ";
inline constexpr char kEndShape[] = "ENDSHAPE";
// Cut to eight characters, so it has no padding. New tags must come out at exactly eight as well,
// by cutting or by adding blanks.
inline constexpr char kTransform[] = "TRANSFOR";
inline constexpr char kInvisible[] = "INVIS   ";
inline constexpr char kLocked[] = "LOCKED  ";
inline constexpr char kLayerNum[] = "LAYERNUM";
inline constexpr char kLinkId[] = "LINKID  ";
// The four camera tags differ only in their last two characters: two blanks, "U ", "U2" and "2 ".
// Trimming the blanks would turn this one into a prefix of the others.
inline constexpr char kCamera[] = "CAMERA  ";
inline constexpr char kCameraU[] = "CAMERAU ";
inline constexpr char kCameraU2[] = "CAMERAU2";
inline constexpr char kCamera2[] = "CAMERA2 ";
inline constexpr char kView[] = "VIEW    ";
inline constexpr char kView2[] = "VIEW2   ";
inline constexpr char kBuildErrors[] = "BUILDERR";
inline constexpr char kBuildWarnings[] = "BUILDWAR";

// Polygonal and NURBS geometry, symmetry, subdivision displacements.
inline constexpr char kPlSet[] = "PLSET   ";
// Differs from "FACESETT" in the eighth character alone, so a comparison of seven bytes would
// match both.
inline constexpr char kFaceSet[] = "FACESET ";
inline constexpr char kFaceSetUVW[] = "FACESETT";
inline constexpr char kFaceSetIndexedUVs[] = "FACESUVI";
inline constexpr char kFaceDomain[] = "FACEDOM ";
// Here too only the last character tells the tag from its neighbour, "QUADMEST".
inline constexpr char kQuadMesh[] = "QUADMESH";
inline constexpr char kQuadMeshUVW[] = "QUADMEST";
inline constexpr char kQuadWire[] = "QUADWIRE";
inline constexpr char kNurbsCurve[] = "NURBSC  ";
inline constexpr char kNurbsSurface[] = "NURBSS  ";
// The digit replaces the final E of "SYMCACHE", as there is no room to append it.
inline constexpr char kSymmetry2[] = "SYMCACH2";
inline constexpr char kSymmetry[] = "SYMCACHE";
inline constexpr char kCCPoints[] = "CCPOINTS";
inline constexpr char kCCPacked[] = "CCPACKED";

// B-reps, trims, SMLib streams, tessellation extensions.
inline constexpr char kIwBrep3[] = "IWBREP3 ";
inline constexpr char kIwBrep2[] = "IWBREP2 ";
inline constexpr char kIwBrep[] = "IWBREP  ";
inline constexpr char kBrep3[] = "BREP3   ";
inline constexpr char kBrep2[] = "BREP2   ";
inline constexpr char kBrep[] = "BREP    ";
inline constexpr char kBrepNurbsSurface[] = "BREPNSS ";
inline constexpr char kTrims[] = "TRIMS   ";
// "ENDTRIMS" and "ENDTRIML" differ only in the last letter: S closes the trims, L closes a single
// loop.
inline constexpr char kEndTrims[] = "ENDTRIMS";
inline constexpr char kTrimLoop[] = "TRIMLOOP";
inline constexpr char kEndTrimLoop[] = "ENDTRIML";
inline constexpr char kTrimCurve[] = "TRIMCURV";
inline constexpr char kEndBrep[] = "ENDBREP ";
inline constexpr char kConvert2Nurbs[] = "P2NURBS ";
// The four extension tags are told apart by the eighth character: 4, 3, 2 or a blank.
inline constexpr char kBrepExt4[] = "BREPEXT4";
inline constexpr char kBrepExt3[] = "BREPEXT3";
inline constexpr char kBrepExt2[] = "BREPEXT2";
inline constexpr char kBrepExt[] = "BREPEXT ";
inline constexpr char kNurbsCurveExt[] = "NCURVEXT";

// Construction history and text.
inline constexpr char kArcCSA2[] = "ARCCSA2 ";
inline constexpr char kArcCSA[] = "ARCCSA  ";
inline constexpr char kArcSEI[] = "ARCSEI  ";
inline constexpr char kArcSET[] = "ARCSET  ";
inline constexpr char kBend2[] = "BEND2   ";
inline constexpr char kBend[] = "BEND    ";
// The spelling is part of the file format. Changing the text to suit the constant's name would
// stop existing files from being recognised, while the constant itself can be renamed freely.
inline constexpr char kBoolOps[] = "BOOLSPS ";
inline constexpr char kBump[] = "BUMP    ";
inline constexpr char kCircle[] = "CIRCLE  ";
inline constexpr char kCone[] = "CONE    ";
// The digit takes the place of the final P of "DBLSWEEP" to stay within eight characters.
inline constexpr char kDoubleSweep2[] = "DBLSWEE2";
inline constexpr char kDoubleSweep[] = "DBLSWEEP";
inline constexpr char kExtrude[] = "EXTRC   ";
inline constexpr char kGordon[] = "GORDON  ";
inline constexpr char kMakeManifold[] = "MMANIF  ";
inline constexpr char kNffd[] = "NFFD    ";
inline constexpr char kNSided[] = "NSIDED  ";
inline constexpr char kRuled3[] = "RULED3  ";
inline constexpr char kRuled2[] = "RULED2  ";
inline constexpr char kRuled[] = "RULED   ";
inline constexpr char kSoften[] = "SOFTEN  ";
inline constexpr char kSpherize[] = "SPHERIZE";
inline constexpr char kSweep[] = "SWEEPC  ";
inline constexpr char kThick[] = "THICK   ";
inline constexpr char kWrap[] = "WRAP    ";
// This tag and the next part at the fifth letter, C for the curve and S for the surface.
inline constexpr char kSmoothCurve[] = "SMOOC   ";
inline constexpr char kSmoothSurface[] = "SMOOS   ";
inline constexpr char kFilletSurface[] = "FILLETS ";
inline constexpr char kTextU2[] = "TEXTU2  ";
inline constexpr char kTextU[] = "TEXTU   ";
inline constexpr char kText[] = "TEXT    ";
inline constexpr char kBeginDGGeom[] = "BEGDGGEO";
inline constexpr char kEndDGGeom[] = "ENDDGGEO";

// Shape types and parameter lists.
inline constexpr char kTypeName[] = "TYPENAME";
// Three different tags open a parameter list, but there is a single end tag, "ENDPARAM". The 2 in
// kParamOld2-style names is not always in the text: kBeginParamOld2 is "BEGPARAM".
inline constexpr char kBeginParam2[] = "BEGPARA2";
inline constexpr char kBeginParamOld2[] = "BEGPARAM";
inline constexpr char kBeginParamOld[] = "PARAM   ";
inline constexpr char kEndParam[] = "ENDPARAM";
inline constexpr char kParamProperty[] = "PPROPERT";
inline constexpr char kParamAngle[] = "PANGLE  ";
inline constexpr char kParamBool[] = "PBOOL   ";
inline constexpr char kParamEnum[] = "PENUM   ";
inline constexpr char kParamEndEnum[] = "PENDENUM";
inline constexpr char kParamFloat[] = "PFLOAT  ";
inline constexpr char kParamInt[] = "PINT    ";
inline constexpr char kParamDistance[] = "PDIST   ";
inline constexpr char kParamSweepScale[] = "PSWEEPSC";
inline constexpr char kParamPoint[] = "PPOINT  ";
inline constexpr char kParamString[] = "PSTRING ";
// The three vector tags begin with the same five letters, so the blanks after "PVECT" are what
// sets it apart from the longer two.
inline constexpr char kParamVectOld[] = "PVECT   ";
inline constexpr char kParamVectorOld2[] = "PVECTOR ";
inline constexpr char kParamVector2[] = "PVECTOR2";
inline constexpr char kParamTangent[] = "PTANG   ";
inline constexpr char kParamFloatArray[] = "PFLOATAR";

// Materials, textures, images, domains (current and legacy inline forms).
inline constexpr char kMatId[] = "MATID   ";
// The M of "MATITEM" is dropped to make room for U2, so this tag does not begin with the text of
// the other two.
inline constexpr char kMatItemU2[] = "MATITEU2";
inline constexpr char kMatItemU[] = "MATITEMU";
inline constexpr char kMatItem[] = "MATITEM ";
inline constexpr char kTexItem3[] = "TXTITEM3";
inline constexpr char kTexItem2[] = "TXTITEM2";
inline constexpr char kTexItem[] = "TXTITEM ";
inline constexpr char kImageFileItemU2[] = "IMGFITU2";
// Only the last letter, U or M, separates this tag from "IMGFITEM".
inline constexpr char kImageFileItemU[] = "IMGFITEU";
inline constexpr char kImageFileItem[] = "IMGFITEM";
inline constexpr char kImageBitmapItem[] = "IMGBITEM";
inline constexpr char kMatDomainU2[] = "MATDOMU2";
inline constexpr char kMatDomainU[] = "MATDOMU ";
inline constexpr char kMatDomain[] = "MATDOM  ";
inline constexpr char kMatName[] = "MATNAME ";
// The U does not select another name reader here: readMaterialFamily() reads the name with fName()
// in every form, and the forms differ in their trailing values.
inline constexpr char kMatTextU[] = "MATTEXTU";
inline constexpr char kMatText[] = "MATTEXT ";
inline constexpr char kMaterial[] = "MATERIAL";
inline constexpr char kTexture[] = "TEXTURE ";
inline constexpr char kMapping[] = "MAPPING ";
inline constexpr char kTexAlgo2D[] = "TEXALG2D";
inline constexpr char kTexAlgo3D[] = "TEXALG3D";
inline constexpr char kTexColormap[] = "TEXCMAP ";
// The last byte, A or a blank, is the only difference between the two image tags.
inline constexpr char kTexImageA[] = "TEXTIMGA";
inline constexpr char kTexImage[] = "TEXTIMG ";

// Selections, measures, grid textures.
inline constexpr char kSubSelection[] = "SUBSEL  ";
// Cut to eight characters like "ENDMEMOS" below, so the end tags do not repeat the whole of their
// opening tags.
inline constexpr char kEndSubSelection[] = "ENDSUBSE";
inline constexpr char kMemoSelect[] = "MEMOSEL ";
inline constexpr char kEndMemoSelect[] = "ENDMEMOS";
inline constexpr char kSelect[] = "SELECT  ";
inline constexpr char kMeasure2[] = "MEASURE2";
// This tag alone does not settle the layout. For binary records readMeasureAny() also compares the
// record size with kOldMeasureSize.
inline constexpr char kMeasure[] = "MEASURE ";
inline constexpr char kGridTextures[] = "GRIDTEXT";

// Size of the old "MEASURE " layout, which has no vectors.
inline constexpr int kOldMeasureSize = 88;

} // namespace Ilvo7Tag
