/*
 * Gives each callback of the interface a default that reads no argument, changes nothing and
 * answers false, so a translator overrides just the calls it can handle.
 */
#include "OivVRMLFormat.h"

bool OivVRMLFormat::addIndexedFaceSet(int, int, const float*, const float*, const float*, int, const int*,
                                      const int*, const int*)
{
    return false;
}

bool OivVRMLFormat::addFaceSet(int, int, const float*, const float*, const float*, const int*)
{
    return false;
}

// The primitives from here to the cone have the same answer in NoxFromOivVRMLTranslator, where
// false makes the reader send triangles.
bool OivVRMLFormat::addCube(const float*, double, double, double)
{
    return false;
}

bool OivVRMLFormat::addCircle(const float*, const float*, double, int)
{
    return false;
}

bool OivVRMLFormat::addSphere(const float*, double, int, int)
{
    return false;
}

bool OivVRMLFormat::addCylinder(const float*, int, double, double, int, int, bool)
{
    return false;
}

bool OivVRMLFormat::addCone(const float*, int, double, double, int, int, bool)
{
    return false;
}

bool OivVRMLFormat::addLine(int, const float*, bool)
{
    return false;
}

bool OivVRMLFormat::addIndexedLine(int, const float*, const int*, bool)
{
    return false;
}

bool OivVRMLFormat::addNurbsCurve(int, bool, int, int, const float*, int, const float*)
{
    return false;
}

bool OivVRMLFormat::addIndexedNurbsCurve(int, bool, int, int, const float*, const int*, int, const float*)
{
    return false;
}

// The B-rep defaults keep no state, so an end call answers false whether or not a begin call came
// before it. A translator that takes trimmed surfaces has to override the whole group, or the
// calls it leaves out still report failure.
bool OivVRMLFormat::beginBrep(int)
{
    return false;
}

bool OivVRMLFormat::endBrep()
{
    return false;
}

bool OivVRMLFormat::brepTrimLoop(int)
{
    return false;
}

bool OivVRMLFormat::brepTrimCurve(int, bool, int, int, float*, int, float*)
{
    return false;
}

bool OivVRMLFormat::beginBrepTrimLoops(int)
{
    return false;
}

bool OivVRMLFormat::endBrepTrimLoops()
{
    return false;
}

bool OivVRMLFormat::addNurbsSurface(bool, int, int, int, int, const float*, int, const float*, int, const float*)
{
    return false;
}

bool OivVRMLFormat::addIndexedNurbsSurface(bool, int, int, int, int, const float*, const int*, int, const float*,
                                           int, const float*)
{
    return false;
}

bool OivVRMLFormat::setMaterial(const float*, const float*, const float*, const float*, float, float)
{
    return false;
}

// NoxFromOivVRMLTranslator overrides this just to answer true, which accepts the viewpoint without
// building anything.
bool OivVRMLFormat::setViewpoint(const float*, const float*, float)
{
    return false;
}
