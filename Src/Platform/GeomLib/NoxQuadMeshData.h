// Quad meshes and quad wires of the geometry library.
//
// Choice of the stand-in: a quad mesh of sizes (u, v) holds u × v points, row
// by row (point (i, j) at j × u + i); closure bit 1 closes it along u, bit 2
// along v, other bits are kept and not interpreted. A closed direction of at
// least 3 points adds the cells that wrap around.
#pragma once

#include "PyxArray.h"
#include "Vector2f.h"
#include "Vector3f.h"

class NoxQuadMeshClosure {
public:
    enum Bits { ClosedU = 1, ClosedV = 2 };
    int getValue() const { return m_value; }
    void setValue(int v) { m_value = v; }
    bool closedU() const { return (m_value & ClosedU) != 0; }
    bool closedV() const { return (m_value & ClosedV) != 0; }

private:
    int m_value = 0;
};

class NoxQuadMeshData {
public:
    void setSizes(int u, int v) { m_sizeU = u; m_sizeV = v; }
    int getSizeU() const { return m_sizeU; }
    int getSizeV() const { return m_sizeV; }
    NoxQuadMeshClosure& getClosure() { return m_closure; }
    const NoxQuadMeshClosure& getClosure() const { return m_closure; }
    void setPoints(int n, const float* xyz);
    void setUVs(int k, const float* uv);
    void setW(int m, const float* w);
    const PyxArray<Vector3f>& getPoints() const { return m_points; }
    const PyxArray<Vector2f>& getUVs() const { return m_uvs; }
    const PyxArray<float>& getW() const { return m_w; }

    // Sizes at least 1 with u × v points; no UVs or one per point.
    bool isValid() const;
    // Cells, wrapping ones included (0 for an invalid mesh).
    long long getNumCells() const;

private:
    int m_sizeU = 0;
    int m_sizeV = 0;
    NoxQuadMeshClosure m_closure;
    PyxArray<Vector3f> m_points;
    PyxArray<Vector2f> m_uvs;
    PyxArray<float> m_w;
};

// Points and three sizes whose meaning is the host's; kept unchanged.
class NoxQuadWireData {
public:
    void setPoints(int n, const float* xyz);
    void setSizes(int s1, int s2, int s3) { m_sizes[0] = s1; m_sizes[1] = s2; m_sizes[2] = s3; }
    void getSizes(int& s1, int& s2, int& s3) const { s1 = m_sizes[0]; s2 = m_sizes[1]; s3 = m_sizes[2]; }
    const PyxArray<Vector3f>& getPoints() const { return m_points; }
    int getNumPoints() const { return m_points.getSize(); }

private:
    PyxArray<Vector3f> m_points;
    int m_sizes[3] = {};
};
