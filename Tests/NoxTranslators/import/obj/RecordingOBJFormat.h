// An OBJFormat that records every callback it receives as one line of text,
// for exact trace comparisons, and checks the face-set invariants on the way.
#pragma once

#include "import/obj/OBJFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

class RecordingOBJFormat : public OBJFormat {
public:
    std::vector<std::string> trace;
    // Summary counts of the geometry received.
    int shapes = 0;
    int faces = 0;
    int faceSets = 0;
    int lines = 0;
    int points = 0;  // points of all face sets
    int corners = 0; // vertex indices of all faces

    std::string joined() const
    {
        std::string s;
        for (const auto& l : trace)
            s += l + "\n";
        return s;
    }

    template <class T>
    static std::string list(int n, const T* v)
    {
        std::ostringstream o;
        o << "[";
        for (int i = 0; i < n; ++i) {
            if (i)
                o << " ";
            o << v[i];
        }
        o << "]";
        return o.str();
    }

    void add(std::string s) { trace.push_back(std::move(s)); }

    bool beginGroup(int n, const char* name) override
    {
        add("beginGroup " + std::to_string(n) + " " + name);
        return true;
    }
    bool endGroup() override
    {
        add("endGroup");
        return true;
    }
    bool beginShape(bool visible, const char* name) override
    {
        ++shapes;
        add(std::string("beginShape ") + (visible ? "1 " : "0 ") + name);
        return true;
    }
    bool endShape() override
    {
        add("endShape");
        return true;
    }
    bool materialId(int id) override
    {
        add("materialId " + std::to_string(id));
        return true;
    }
    bool materialItem(int id, const char* name, const float* d, const float* a, const float* s, float ns, float tr,
                      int nt, const int* tex) override
    {
        std::ostringstream o;
        o << "materialItem " << id << " '" << name << "' " << list(4, d) << " " << list(4, a) << " " << list(4, s)
          << " " << ns << " " << tr << " " << list(nt, tex);
        add(o.str());
        return true;
    }
    bool textureItem(int id, int env, int wu, int wv, const float* m, const float* border, int image, bool bump,
                     bool tsb, bool visible) override
    {
        std::ostringstream o;
        o << "textureItem " << id << " " << env << " " << wu << " " << wv << " " << list(16, m) << " "
          << list(4, border) << " " << image << " " << bump << tsb << visible;
        add(o.str());
        return true;
    }
    bool imageFileItem(int id, const char* file) override
    {
        add("imageFileItem " + std::to_string(id) + " " + file);
        return true;
    }
    void setFlipTextures(bool flip) override
    {
        OBJFormat::setFlipTextures(flip);
        add(std::string("setFlipTextures ") + (flip ? "1" : "0"));
    }
    bool faceSetIndexedUVs(int np, const float* xyz, int nfs, const int* fs, int ni, const int* idx, int nt,
                           const int* tidx, int nuv, const float* uvs, bool compact) override
    {
        ++faceSets;
        faces += nfs > 0 ? nfs - 1 : 0;
        points += np;
        corners += ni;
        // Invariants every replay must keep.
        EXPECT_GE(nfs, 1);
        if (nfs >= 1) {
            EXPECT_EQ(fs[0], 0);
            EXPECT_EQ(fs[nfs - 1], ni);
        }
        for (int i = 0; i < ni; ++i)
            EXPECT_TRUE(idx[i] >= 0 && idx[i] < np) << "vertex index " << idx[i] << " of " << np;
        EXPECT_TRUE(nt == 0 || nt == ni);
        for (int i = 0; i < nt; ++i)
            EXPECT_TRUE(tidx[i] >= 0 && tidx[i] < nuv) << "uv index " << tidx[i] << " of " << nuv;
        if (!recordGeometry)
            return true;
        std::ostringstream o;
        o << "faceSetIndexedUVs " << np << " " << list(np * 3, xyz) << " " << list(nfs, fs) << " " << list(ni, idx)
          << " " << list(nt, tidx) << " " << nuv << " " << (compact ? "compact" : "full");
        if (recordUVs)
            o << " " << list(nuv * 3, uvs);
        add(o.str());
        return true;
    }
    bool materialDomain(int id, int material, const char* name) override
    {
        add("materialDomain " + std::to_string(id) + " " + std::to_string(material) + " " + name);
        return true;
    }
    bool faceDomain(int n, const int* faces, int domain) override
    {
        if (n > 0) {
            EXPECT_NE(faces, nullptr);
        }
        add("faceDomain " + list(n, faces) + " " + std::to_string(domain));
        return true;
    }
    bool plSet(int np, const float* xyz, int ns, const int* starts, int nc, const int* closures) override
    {
        lines += ns > 0 ? ns - 1 : 0;
        EXPECT_EQ(nc, 0);
        EXPECT_EQ(closures, nullptr);
        add("plSet " + std::to_string(np) + " " + list(np * 3, xyz) + " " + list(ns, starts));
        return true;
    }
    bool nurbsCurve(int degree, int nk, const float* knots, float t0, float t1, int nc, const float* xyz, int nw,
                    const float* w) override
    {
        std::ostringstream o;
        o << "nurbsCurve " << degree << " " << list(nk, knots) << " " << t0 << " " << t1 << " " << nc << " "
          << list(nc * 3, xyz) << " " << list(nw, w);
        add(o.str());
        return true;
    }
    bool nurbsSurface(int du, int dv, int nuk, const float* uk, int nvk, const float* vk, float u0, float u1,
                      float v0, float v1, int nu, int nv, const double* xyz, int nw, const double* w) override
    {
        std::ostringstream o;
        o << "nurbsSurface " << du << " " << dv << " " << list(nuk, uk) << " " << list(nvk, vk) << " " << u0 << " "
          << u1 << " " << v0 << " " << v1 << " " << nu << "x" << nv << " " << list(nu * nv * 3, xyz) << " "
          << list(nw, w);
        add(o.str());
        return true;
    }
    bool beginTrimmedSurface(int n) override
    {
        add("beginTrimmedSurface " + std::to_string(n));
        return true;
    }
    bool endTrimmedSurface() override
    {
        add("endTrimmedSurface");
        return true;
    }
    bool beginTrimLoop(int n) override
    {
        add("beginTrimLoop " + std::to_string(n));
        return true;
    }
    bool trimCurve(int degree, int nk, const float* knots, float t0, float t1, int nc, const double* uvw, int nw,
                   const double* w) override
    {
        std::ostringstream o;
        o << "trimCurve " << degree << " " << list(nk, knots) << " " << t0 << " " << t1 << " " << nc << " "
          << list(nc * 3, uvw) << " " << list(nw, w);
        add(o.str());
        return true;
    }

    bool recordGeometry = true;
    bool recordUVs = false;
};
