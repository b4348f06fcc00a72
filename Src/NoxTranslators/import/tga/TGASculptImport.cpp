// The sculpt-map import: a decoded TGA image becomes the points of a closed
// quad mesh of sphere topology, one image row per ring of points, the first
// and the last row collapsed into the poles.
#include "TGAParser.h"

#include "NoxFaceSetData.h"
#include "NoxPrimitiveBuilder.h"
#include "NoxServices.h"
#include "Sculpt2IlvoData.h"

#include <vector>

namespace {

// Corner indices of the map's faces must stay within an int.
constexpr long long kMaxSculptPixels = 1LL << 28;

// A channel byte to a coordinate: 127 is 0, one step is 1 / 256.
constexpr float kChannelStep = 0.00390625f;

} // namespace

bool TGAParser::parseFile(const char* path)
{
    initProgressBar(100);
    deleteData();
    TGAParser file(m_format);
    // A failed load leaves no data: the header step then fails.
    file.loadFile(path);
    const bool ok = sculptImport(file);
    // The run that was started is ended, so that the host's bar closes.
    stopProgressBar();
    return ok;
}

bool TGAParser::parseBuffer(const unsigned char* bytes, std::size_t size)
{
    initProgressBar(100);
    deleteData();
    TGAParser file(m_format);
    file.loadBuffer(bytes, size);
    const bool ok = sculptImport(file);
    stopProgressBar();
    return ok;
}

bool TGAParser::sculptImport(TGAParser& file)
{
    if (!file.parseHeader())
        return false;
    if (!file.parseBody(this)) {
        deleteData();
        return false;
    }
    const int w = m_width, h = m_height, comps = m_components;
    if (w < kMinSculptSize || h < kMinSculptSize || (long long)w * h > kMaxSculptPixels) {
        NoxSdkLog::out("TGA sculpt map: an image of %d x %d is no map (at least %d x %d, at most %lld pixels)\n",
                       w, h, kMinSculptSize, kMinSculptSize, kMaxSculptPixels);
        deleteData();
        return false;
    }

    Sculpt2IlvoData collector(m_format);
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    const std::size_t vertices = std::size_t(h - 2) * std::size_t(w) + 2;
    const std::size_t faces = std::size_t(h - 1) * std::size_t(w);
    collector.reserve(vertices, faces, 4 * faces);

    // Vertices: the first pole, the rows between, the second pole. Each pole
    // pixel takes the channel averages of its row (the data keeps them).
    unsigned char* d = m_data.get();
    unsigned sums[4] = {};
    auto vertex = [&](const unsigned char* p) {
        float x, y, z;
        if (comps == 1) {
            x = y = z = float(int(p[0]) - 127) * kChannelStep;
        } else {
            x = float(int(p[0]) - 127) * kChannelStep;
            y = float(int(p[1]) - 127) * kChannelStep;
            z = float(int(p[2]) - 127) * kChannelStep;
        }
        collector.addVertex(8 * x, 8 * y, 8 * z);
    };
    auto pole = [&](std::size_t rowStart) {
        unsigned char* last = d + (rowStart + std::size_t(w) - 1) * std::size_t(comps);
        for (std::size_t k = rowStart; k + 1 < rowStart + std::size_t(w); ++k)
            for (int c = 0; c < comps; ++c)
                sums[c] += d[k * std::size_t(comps) + std::size_t(c)];
        for (int c = 0; c < comps; ++c) {
            last[c] = static_cast<unsigned char>((last[c] + sums[c]) / unsigned(w));
            sums[c] = 0;
        }
        vertex(last);
    };
    pole(0);
    for (std::size_t k = std::size_t(w); k < pixels - std::size_t(w); ++k)
        vertex(d + k * std::size_t(comps));
    pole(pixels - std::size_t(w));

    // The faces come from the host's sphere of the same size, whose points
    // are numbered as the vertices above; its points are not used. The
    // order in which its faces first meet each ring's points is what the
    // builder's mirror of the rows undoes.
    NoxFaceSetData sphere;
    NoxPrimitiveBuilder::makeSculptSphere(sphere, 1.0f, w, h, Vector3f(0, 0, 0));

    const PyxArray<int>& faceLoops = sphere.getFaceLoops();
    const PyxArray<int>& loopStarts = sphere.getLoopStarts();
    const PyxArray<int>& indices = sphere.getIndices();
    auto firstLoop = [&](int f) { return faceLoops.empty() ? f : faceLoops[std::size_t(f)]; };
    int defaultUV = -1;
    PyxArray<int> v, vt, vn;
    const int numFaces = sphere.getNumFaces();
    for (int f = 0; f < numFaces; ++f) {
        v.clear();
        vt.clear();
        const int from = loopStarts[std::size_t(firstLoop(f))], to = loopStarts[std::size_t(firstLoop(f + 1))];
        for (int c = from; c < to; ++c)
            v.add(indices[std::size_t(c)] + 1);
        checkFaceParma(v, vt, vn, collector, defaultUV);
        collector.addFace(v.getSize(), v.data(), vt.empty() ? nullptr : vt.data(), nullptr);
    }
    collector.setWidth(w);
    collector.setHeight(h);
    collector.close();
    return true;
}

void TGAParser::checkFaceParma(PyxArray<int>& v, PyxArray<int>& vt, PyxArray<int>&, Sculpt2IlvoData& collector,
                               int& defaultUV)
{
    if (v.empty() || vt.size() == v.size())
        return;
    vt.clear();
    if (defaultUV == -1) {
        collector.addTextCoord(0, 0, 0);
        // The last float's position, not the coordinate's 1-based number:
        // every corner then names a UV past the one there is, which the
        // builder answers with the UVs of the map grid.
        defaultUV = int(collector.getTextureCoords().size()) - 1;
    }
    vt.assign(v.size(), defaultUV);
}
