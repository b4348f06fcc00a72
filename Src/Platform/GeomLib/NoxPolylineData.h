// Polylines of the geometry library: one polyline with its closure, and a set
// of polylines sharing one point array.
#pragma once

#include "PyxArray.h"
#include "PyxBoolArray.h"
#include "Vector3f.h"

class NoxPolylineData {
public:
    NoxPolylineData() = default;
    // n points of three floats each.
    NoxPolylineData(int n, const float* xyz, bool closed);

    void setPoints(int n, const float* xyz);
    PyxArray<Vector3f>& getPoints() { return m_points; }
    const PyxArray<Vector3f>& getPoints() const { return m_points; }
    int getNumPoints() const { return m_points.getSize(); }
    bool getClosure() const { return m_closed; }
    void setClosure(bool closed) { m_closed = closed; }

    // Removes repeated points, compared exactly. consecutiveOnly: a point
    // equal to the one before it (the path is kept); otherwise any point equal
    // to an earlier one. Answers the number of points removed.
    int cleanPoints(bool consecutiveOnly);
    // Control points of a closed curve repeat the first point at the end:
    // when closed and not empty, a copy of the first point is appended.
    void formatPolylineAsCVs();

private:
    PyxArray<Vector3f> m_points;
    bool m_closed = false;
};

// Polylines in one point array. Boundaries hold one entry more than there are
// polylines: polyline i uses points [boundary i, boundary i + 1). One closure
// flag per polyline. No polylines: both arrays empty.
class NoxPolylineSetData {
public:
    void addPolyline(const float* xyz, int n, bool closed);
    void addPolyline(const NoxPolylineData& p);

    PyxArray<Vector3f>& getPoints() { return m_points; }
    const PyxArray<Vector3f>& getPoints() const { return m_points; }
    PyxArray<int>& getIndices() { return m_indices; }
    const PyxArray<int>& getIndices() const { return m_indices; }
    PyxBoolArray& getClosures() { return m_closures; }
    const PyxBoolArray& getClosures() const { return m_closures; }

    int getNumPoints() const { return m_points.getSize(); }
    int getNumPolylines() const { return m_indices.empty() ? 0 : m_indices.getSize() - 1; }
    bool isClosed(int i) const { return i >= 0 && i < m_closures.size() && m_closures.get(i); }
    // Polyline i as its own data (empty for an index out of range).
    NoxPolylineData getPolyline(int i) const;

    // Boundaries non-decreasing within [0, points], one closure flag per
    // polyline.
    bool isValid() const;

private:
    PyxArray<Vector3f> m_points;
    PyxArray<int> m_indices;
    PyxBoolArray m_closures;
};
