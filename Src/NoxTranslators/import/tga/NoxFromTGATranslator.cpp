/*
 * Turns the callbacks of the sculpt-map reader into calls on the embedded builder, which works on
 * the caller's scene. Shape brackets and names go through unchanged, while face sets are first
 * given a list of loops, one per face, because the builder takes faces as ranges of loops and
 * loops as ranges of corners. The indexed variant also renumbers the UVs and splits each used
 * triple into a u, v pair and a separate w. Nothing is kept between calls apart from the builder
 * itself.
 */
#include "NoxFromTGATranslator.h"

#include <numeric>
#include <vector>

NoxFromTGATranslator::NoxFromTGATranslator(NoxSceneGraph& scene) : m_builder(scene) {}

// Both bases are virtual, so this class must construct them itself; left out, they would be
// default-constructed and lose the settings of o.
NoxFromTGATranslator::NoxFromTGATranslator(const NoxFromTGATranslator& o)
    : GenericFormat(o), SculptFormat(o), m_builder(o.m_builder)
{
}

NoxFromTGATranslator::~NoxFromTGATranslator() = default;

// The builder through its interfaces, so that its overrides answer.
#define NATIVE static_cast<Ilvo7Format&>(m_builder)
#define GENERIC static_cast<GenericFormat&>(m_builder)

bool NoxFromTGATranslator::beginShape(bool visible, const char* name)
{
    GENERIC.beginShape(visible, name);
    return true;
}

bool NoxFromTGATranslator::endShape()
{
    GENERIC.endShape();
    return true;
}

bool NoxFromTGATranslator::setName(const char* name)
{
    GENERIC.setName(name);
    return true;
}

bool NoxFromTGATranslator::setNameUnicode(const char16_t* name)
{
    GENERIC.setNameUnicode(name);
    return true;
}

namespace {

// Every face one loop: the face starts serve as loop starts.
std::vector<int> oneLoopPerFace(int numFaceStarts)
{
    std::vector<int> loopsByFace(std::size_t(std::max(numFaceStarts, 0)));
    // With two faces of four corners the starts are 0, 4, 8 and the list is 0, 1, 2: the last
    // entry closes the loops as 8 closes the corners.
    std::iota(loopsByFace.begin(), loopsByFace.end(), 0);
    return loopsByFace;
}

} // namespace

bool NoxFromTGATranslator::faceSet(int np, const float* xyz, int nf, const int* faceStarts, int nc,
                                   const int* corners, int nuv, const float* uvs)
{
    const std::vector<int> loopsByFace = oneLoopPerFace(nf);
    NATIVE.faceSet(np, xyz, nf, loopsByFace.data(), nf, faceStarts, nc, corners, 0, nullptr, nuv, uvs, 0, nullptr);
    return true;
}

bool NoxFromTGATranslator::SculptfaceSetIndexedUVs(int np, const float* xyz, int nf, const int* faceStarts, int nc,
                                                   const int* corners, int nt, const int* uvIndices, int nuv,
                                                   const float* uvs, int width, int height)
{
    const std::vector<int> loopsByFace = oneLoopPerFace(nf);
    // The used UVs in the order of first use; an index naming no UV gets 0.
    std::vector<int> number(std::size_t(std::max(nuv, 0)), -1);
    std::vector<int> indices(std::size_t(std::max(nt, 0)));
    std::vector<float> uvPairs, uvW;
    int used = 0;
    for (std::size_t c = 0; c < indices.size(); ++c) {
        // UV indices 5, 2, 5 become 0, 1, 0, with the values of UV 5 stored before those of UV 2.
        const int i = uvIndices[c];
        if (i < 0 || i >= nuv)
            continue;
        int& k = number[std::size_t(i)];
        if (k < 0) {
            k = used++;
            uvPairs.push_back(uvs[3 * std::size_t(i)]);
            uvPairs.push_back(uvs[3 * std::size_t(i) + 1]);
            uvW.push_back(uvs[3 * std::size_t(i) + 2]);
        }
        indices[c] = k;
    }
    // Index 0 of no UV at all is no UV: the corners then carry none.
    const int numIndices = used > 0 ? int(indices.size()) : 0;
    m_builder.SculptfaceSetIndexedUVs(np, xyz, nf, loopsByFace.data(), nf, faceStarts, nc, corners, numIndices,
                                      indices.data(), used, uvPairs.data(), used, uvW.data(), width, height);
    return true;
}
