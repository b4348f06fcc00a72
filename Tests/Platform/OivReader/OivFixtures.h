// Small Open Inventor and VRML scenes for the reader, builder and writer
// tests, one per dialect, together holding every kind of node the reader
// takes.
#pragma once

namespace oivfx {

// Inventor: face sets by index and by count, lines, a curve, a trimmed
// surface (an outer linear profile and a NURBS hole), a cube.
inline constexpr const char* kInventor = R"(#Inventor V2.1 ascii
DEF Root Separator {
  Material { diffuseColor 1 0 0 }
  Translation { translation 1 2 3 }
  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 2 0 ] }
  DEF Quad IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 0, 2, 4, -1, 0, 9, 1, -1 ] }
  DEF Counted FaceSet { numVertices [ 3 ] }
  DEF Lines IndexedLineSet { coordIndex [ 0, 1, 2, -1, 3, 4, -1 ] }
  Separator {
    Coordinate4 { point [ 0 0 0 1, 1 1 0 0.5, 2 0 0 1 ] }
    DEF Arc NurbsCurve { numControlPoints 3 knotVector [ 0, 0, 0, 1, 1, 1 ] }
  }
  Separator {
    ProfileCoordinate2 { point [ 0 0, 1 0, 1 1, 0 1, 0 0, 0.4 0.4, 0.6 0.4, 0.6 0.6, 0.4 0.6, 0.4 0.4 ] }
    LinearProfile { index [ 0, 1, 2, 3, 4 ] linkage START_FIRST }
    NurbsProfile { index [ 5, 6, 7, 8, 9 ] linkage START_NEW knotVector [ 0, 0, 1, 2, 3, 4, 4 ] }
    Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 1 ] }
    DEF Patch NurbsSurface { numUControlPoints 2 numVControlPoints 2 uKnotVector [ 0, 0, 1, 1 ] vKnotVector [ 0, 0, 1, 1 ] }
  }
  DEF Box Cube { }
  File { name "/dev/null" }
}
)";

// VRML 1.0: an indexed face set and a cube under a named Separator.
inline constexpr const char* kVrml1 = R"(#VRML V1.0 ascii
DEF Top Separator {
  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }
  DEF Square IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }
  Transform { translation 0 0 5 }
  Cube { }
}
)";

// VRML 2.0: a textured face set, lines and a box in a Transform, and a point
// set the interface has no callback for.
inline constexpr const char* kVrml2 = R"(#VRML V2.0 utf8
DEF Part Transform {
  translation 1 0 0
  children [
    DEF Tile Shape {
      appearance Appearance { material Material { diffuseColor 0 0 1 transparency 0.5 } }
      geometry IndexedFaceSet {
        coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }
        texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1, 0.5 0.5 ] }
        coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ]
        texCoordIndex [ 0, 1, 4, -1, 0, 4, 3, -1 ]
      }
    }
    Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] } coordIndex [ 0, 1, -1, 1, 2, -1 ] } }
    Shape { geometry Box { size 2 2 2 } }
    Shape { geometry PointSet { coord Coordinate { point [ 0 0 0 ] } } }
  ]
}
)";

} // namespace oivfx
