#include "NoxTessDriver.h"

#include <algorithm>

namespace {

void copyArray(PyxArray<float>& out, int n, const float* v)
{
    out.assign(std::size_t(std::max(n, 0)), 0.0f);
    if (v && n > 0)
        std::copy(v, v + n, out.begin());
}

void copyArray(PyxArray<int>& out, int n, const int* v)
{
    out.assign(std::size_t(std::max(n, 0)), 0);
    if (v && n > 0)
        std::copy(v, v + n, out.begin());
}

struct MgrState {
    bool useExportDriver = false;
    NoxTessDriver exportDriver;
    int curveRange = 0;
};

MgrState& mgr()
{
    static MgrState s;
    return s;
}

} // namespace

void NoxTessDriver::setBrepTessFromIO_SMLib(const float tolerances[6], bool flag1, bool flag2)
{
    for (int i = 0; i < 6; ++i)
        m_smlib.tolerances[i] = tolerances ? tolerances[i] : 0.0f;
    m_smlib.flag1 = flag1;
    m_smlib.flag2 = flag2;
}

void NoxTessDriver::fillPoly(Poly& p, bool flag, int value1, int value2, int n, const int* breaks1,
                             const float* const arrays1[4], int m, const int* breaks2, const float* const arrays2[2],
                             int value3)
{
    p.flag = flag;
    p.value1 = value1;
    p.value2 = value2;
    n = std::max(n, 0);
    m = std::max(m, 0);
    copyArray(p.profile1Breaks, n - 1, breaks1);
    for (int i = 0; i < 4; ++i)
        copyArray(p.profile1[i], n, arrays1 ? arrays1[i] : nullptr);
    copyArray(p.profile2Breaks, m - 1, breaks2);
    for (int i = 0; i < 2; ++i)
        copyArray(p.profile2[i], m, arrays2 ? arrays2[i] : nullptr);
    p.value3 = value3;
}

void NoxTessDriver::setBrepTessFromIO_Phigs(bool flag, int value1, int value2, int n, const int* breaks1,
                                            const float* const arrays1[4], int m, const int* breaks2,
                                            const float* const arrays2[2], int value3)
{
    fillPoly(m_phigs, flag, value1, value2, n, breaks1, arrays1, m, breaks2, arrays2, value3);
}

void NoxTessDriver::setBrepTessFromIO_PCF(bool flag, int value1, int value2, int n, const int* breaks1,
                                          const float* const arrays1[4], int m, const int* breaks2,
                                          const float* const arrays2[2], int value3)
{
    fillPoly(m_pcf, flag, value1, value2, n, breaks1, arrays1, m, breaks2, arrays2, value3);
}

void NoxTessDriver::setBrepTessFromIO_Wire(int value1, int value2, std::uint32_t mode1, const float wire1[4],
                                           std::uint32_t mode2, const float wire2[4])
{
    m_wire.value1 = value1;
    m_wire.value2 = value2;
    m_wire.mode1 = mode1;
    m_wire.mode2 = mode2;
    for (int i = 0; i < 4; ++i) {
        m_wire.wire1[i] = wire1 ? wire1[i] : 0.0f;
        m_wire.wire2[i] = wire2 ? wire2[i] : 0.0f;
    }
}

bool NoxTessDriverMgr::getUseExportDriver() { return mgr().useExportDriver; }
void NoxTessDriverMgr::setUseExportDriver(bool on) { mgr().useExportDriver = on; }
const NoxTessDriver& NoxTessDriverMgr::getExportDriver() { return mgr().exportDriver; }
void NoxTessDriverMgr::setExportDriver(const NoxTessDriver& d) { mgr().exportDriver = d; }
int NoxTessDriverMgr::getNurbsCurveExportRange() { return mgr().curveRange; }
void NoxTessDriverMgr::setNurbsCurveExportRange(int range) { mgr().curveRange = range; }
void NoxTessDriverMgr::reset() { mgr() = MgrState(); }
