// Tessellation settings of a B-rep or NURBS shape, as the native B-rep
// records carry them, in the host's five groups. The driver keeps its own
// copies of every array.
#pragma once

#include "PyxArray.h"

#include <cstdint>

class NoxTessDriver {
public:
    struct SMLib {
        float tolerances[6] = {};
        bool flag1 = false;
        bool flag2 = false;
        bool operator==(const SMLib&) const = default;
    };
    // The polygonal settings, given to both the Phigs and the PCF group.
    // Profile 1 has n values in each of four arrays and n - 1 breaks, profile
    // 2 m values in each of two arrays and m - 1 breaks.
    struct Poly {
        bool flag = false;
        int value1 = 0;
        int value2 = 0;
        PyxArray<int> profile1Breaks;
        PyxArray<float> profile1[4];
        PyxArray<int> profile2Breaks;
        PyxArray<float> profile2[2];
        int value3 = 0;
        int profile1Count() const { return profile1[0].getSize(); }
        int profile2Count() const { return profile2[0].getSize(); }
        bool operator==(const Poly&) const = default;
    };
    struct Wire {
        int value1 = 0;
        int value2 = 0;
        std::uint32_t mode1 = 0;
        float wire1[4] = {};
        std::uint32_t mode2 = 0;
        float wire2[4] = {};
        bool operator==(const Wire&) const = default;
    };

    // 1 when the header's final flag is set.
    void setBrepTessFromIO_Common(int mode) { m_commonMode = mode; }
    void setBrepTessFromIO_SMLib(const float tolerances[6], bool flag1, bool flag2);
    // A profile count below 1 stores an empty profile; a null array with a
    // positive count stores zeros.
    void setBrepTessFromIO_Phigs(bool flag, int value1, int value2, int n, const int* breaks1,
                                 const float* const arrays1[4], int m, const int* breaks2,
                                 const float* const arrays2[2], int value3);
    void setBrepTessFromIO_PCF(bool flag, int value1, int value2, int n, const int* breaks1,
                               const float* const arrays1[4], int m, const int* breaks2,
                               const float* const arrays2[2], int value3);
    void setBrepTessFromIO_Wire(int value1, int value2, std::uint32_t mode1, const float wire1[4],
                                std::uint32_t mode2, const float wire2[4]);

    int getCommonMode() const { return m_commonMode; }
    const SMLib& getSMLib() const { return m_smlib; }
    const Poly& getPhigs() const { return m_phigs; }
    const Poly& getPCF() const { return m_pcf; }
    const Wire& getWire() const { return m_wire; }

    bool operator==(const NoxTessDriver&) const = default;

private:
    static void fillPoly(Poly& p, bool flag, int value1, int value2, int n, const int* breaks1,
                         const float* const arrays1[4], int m, const int* breaks2, const float* const arrays2[2],
                         int value3);

    int m_commonMode = 0;
    SMLib m_smlib;
    Poly m_phigs;
    Poly m_pcf;
    Wire m_wire;
};

// Process-wide export settings of the host: whether exporters that are not
// native tessellate with a driver of their own, and the NURBS curve range
// they use. Cleared by NoxSDK::resetGlobals.
class NoxTessDriverMgr {
public:
    static bool getUseExportDriver();
    static void setUseExportDriver(bool on);
    static const NoxTessDriver& getExportDriver();
    static void setExportDriver(const NoxTessDriver& d);
    static int getNurbsCurveExportRange();
    static void setNurbsCurveExportRange(int range);
    static void reset();
};
