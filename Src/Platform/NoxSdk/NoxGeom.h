// Geometries a shape holds: each keeps its data by value.
#pragma once

#include "NoxBaseClass.h"
#include "NoxFaceSetData.h"
#include "NoxGeomModif.h"
#include "NoxPolylineData.h"
#include "NoxQuadMeshData.h"

class NoxGeom : public NoxBaseClass {
    K_DECLARE_TYPE(NoxGeom, NoxBaseClass)
public:
    enum Kind { None = 0, PolylineSet = 1, QuadMesh = 2, QuadWire = 3, FaceSet = 4 };
    virtual int getKind() const { return None; }
    virtual int getNumPoints() const { return 0; }
    // Faces of a geometry with faces, else 0.
    virtual int getNumFaces() const { return 0; }
};

class NoxGeomWithFaces : public NoxGeom {
    K_DECLARE_TYPE(NoxGeomWithFaces, NoxGeom)
};

class NoxFaceSetGeom : public NoxGeomWithFaces {
    K_DECLARE_TYPE(NoxFaceSetGeom, NoxGeomWithFaces)
public:
    int getKind() const override { return FaceSet; }
    int getNumPoints() const override { return m_data.getNumPoints(); }
    int getNumFaces() const override { return m_data.getNumFaces(); }
    // The modification record tells listeners what changed; none here.
    void copyData(const NoxFaceSetData& data, NoxGeomModif&) { m_data = data; }
    void swapData(NoxFaceSetData& data) { std::swap(m_data, data); }
    const NoxFaceSetData& getData() const { return m_data; }
    NoxFaceSetData& getData() { return m_data; }
    // The texture part; with create false, null when it holds nothing.
    const NoxCoordsUVWData* getTextureData(bool create) const;

private:
    NoxFaceSetData m_data;
};

class NoxPolylineSetGeom : public NoxGeom {
    K_DECLARE_TYPE(NoxPolylineSetGeom, NoxGeom)
public:
    int getKind() const override { return PolylineSet; }
    int getNumPoints() const override { return m_data.getNumPoints(); }
    void copyData(const NoxPolylineSetData& data) { m_data = data; }
    const NoxPolylineSetData& getData() const { return m_data; }
    NoxPolylineSetData& getData() { return m_data; }

private:
    NoxPolylineSetData m_data;
};

class NoxQuadMeshGeom : public NoxGeomWithFaces {
    K_DECLARE_TYPE(NoxQuadMeshGeom, NoxGeomWithFaces)
public:
    int getKind() const override { return QuadMesh; }
    int getNumPoints() const override { return m_data.getPoints().getSize(); }
    int getNumFaces() const override { return int(m_data.getNumCells()); }
    void copyData(const NoxQuadMeshData& data) { m_data = data; }
    const NoxQuadMeshData& getData() const { return m_data; }

private:
    NoxQuadMeshData m_data;
};

class NoxQuadWireGeom : public NoxGeom {
    K_DECLARE_TYPE(NoxQuadWireGeom, NoxGeom)
public:
    int getKind() const override { return QuadWire; }
    int getNumPoints() const override { return m_data.getNumPoints(); }
    void copyData(const NoxQuadWireData& data) { m_data = data; }
    const NoxQuadWireData& getData() const { return m_data; }

private:
    NoxQuadWireData m_data;
};
