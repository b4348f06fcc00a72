// Basic SMLib types: status codes, orientations, extents, 3D points and the
// kit's growable array.
#pragma once

#include <cstddef>
#include <vector>

using IwStatus = long;

// 1000 is success; every other code is a failure.
constexpr IwStatus IW_SUCCESS = 1000;
constexpr IwStatus IW_ERR_INTERVAL = 1001;
constexpr IwStatus IW_ERR_ARGUMENTS = 1002;
constexpr IwStatus IW_ERR_DOMAIN = 1007;

enum IwOrTy { IW_OT_UNKNOWN = 0, IW_OT_SAME = 1, IW_OT_OPPOSITE = 2 };

// Curve and surface forms and the knot type of CreateCanonical; the
// stand-in accepts any value and keeps none.
using IwCurveFormType = int;
using IwSurfaceFormType = int;
using IwKnotType = int;

struct IwPoint3d {
    double x = 0, y = 0, z = 0;
};

struct IwExtent1d {
    double min = 0, max = 0;
};

struct IwExtent2d {
    IwExtent1d u, v;
};

template <class T>
class IwTA {
public:
    unsigned long GetSize() const { return static_cast<unsigned long>(m_items.size()); }
    void Add(const T& v) { m_items.push_back(v); }
    void RemoveAll() { m_items.clear(); }
    T& operator[](unsigned long i) { return m_items[i]; }
    const T& operator[](unsigned long i) const { return m_items[i]; }
    const T* GetDataPtr() const { return m_items.empty() ? nullptr : m_items.data(); }

private:
    std::vector<T> m_items;
};

// Reports a failure status with its source location to standard error.
void iwos_ErrorMessage(IwStatus status, const char* source, int line, const char* text);
// Number of reports so far and the last status reported (0 before any).
long iwos_ErrorCount();
IwStatus iwos_LastError();
