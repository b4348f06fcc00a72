// The displacement-map layouts. With no size set, a 64 × 64 map is made of
// the three point counts that fill it (3970 = 62 × 64 + 2 points of a sphere
// with poles, 4096 = 64 × 64 of a grid, 3776 = 59 × 64 of a cylinder), or
// else from the UVs. With a size, by layout type: the sphere layouts repeat
// the first and the last point over the first and the last row; the
// cylinder repeats its first row twice before the points and again after
// them, and is written mirrored left to right; any other type writes the
// points as they are. Pixels that the points do not reach hold the centre.
#include "NoxToTGATranslator.h"

#include "ByteOrder.h"
#include "NoxServices.h"
#include "TGALayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kSphereCount = 3970;
constexpr int kGridCount = 4096;
constexpr int kCylinderCount = 3776;

// In the units of normalizePoints, where values run from -0.5 to 0.5. One step of a colour byte is
// 1/256, about 0.004, so this is far below what the image can show.
constexpr float kEmpty = 1e-4f;
constexpr float kEps = 1e-4f;
constexpr float kAngleTolerance = 0.01f;
constexpr float kPi = 3.1415927f;

// trunc(v × 256 + 127), 0 below; NaN gives 0 too.
unsigned char channelByte(float v)
{
    // The range of normalizePoints maps as follows: -0.5 gives -1 and is held at 0, 0 gives 127,
    // and 0.5 gives 255.
    const float t = v * 256.0f + 127.0f;
    if (!(t >= 0.0f))
        return 0;
    return t >= 255.0f ? 255 : static_cast<unsigned char>(t);
}

// A pixel whose point really lies at the centre tests as empty too, so interpImage may compute it
// again.
bool isEmpty(const Vector3f& v)
{
    return std::fabs(v.x) <= kEmpty && std::fabs(v.y) <= kEmpty && std::fabs(v.z) <= kEmpty;
}

float length(int x, int y)
{
    return std::sqrt(float(x) * float(x) + float(y) * float(y));
}

bool isSphereLayout(int type)
{
    return type == NoxSculptShape::TGANone || type == NoxSculptShape::TGAVector || type == NoxSculptShape::TGASphere;
}

} // namespace

NoxToTGATranslator::NoxToTGATranslator()
{
    useFaceSetWithUVs = true;
    setClassName("NoxToTGATranslator");
}

NoxToTGATranslator::~NoxToTGATranslator() = default;

std::FILE* NoxToTGATranslator::openFile(const char* name, const char* ext, char* /*dirOut*/, const char* mode,
                                        bool clearText)
{
    // The base class gets a writable copy of the name, with one spare zero byte, in place of the
    // caller's dirOut. The copy ends with this call, and so does anything written into it.
    std::string dir = name ? name : "";
    dir.push_back('\0');
    return NoxToGenericTranslator::openFile(name, ext, dir.data(), mode, clearText);
}

void NoxToTGATranslator::closeFile()
{
    NoxToGenericTranslator::closeFile();
}

bool NoxToTGATranslator::beginShape(bool visible, const char* name)
{
    m_shapeName = name ? name : "";
    m_visible = visible;
    // A hidden shape is answered with false, and faceSetWithUVs refuses its geometry as well.
    // endShape sets the flag back to true.
    return visible;
}

bool NoxToTGATranslator::endShape()
{
    m_visible = true;
    return true;
}

void NoxToTGATranslator::setSculptMapLayout(int width, int height, int tgaType)
{
    setWdith(width);
    setHegiht(height);
    setTGAType(static_cast<NoxSculptShape::TGAType>(tgaType));
}

// Centres on the mean of the points, not on the middle of their box, and uses one scale for the
// three axes so proportions stay. Points with x = 0, 0, 3 have the mean 1, become -1, -1, 2 and,
// scaled by 1/4, end as -0.25, -0.25, 0.5. out must have room for 3 floats per point.
bool NoxToTGATranslator::normalizePoints(const PyxArray<Vector3f>& points, float* out)
{
    const std::size_t n = points.size();
    if (n == 0)
        return true;
    float sx = 0, sy = 0, sz = 0;
    for (const Vector3f& p : points) {
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    const float cx = sx / float(n), cy = sy / float(n), cz = sz / float(n);
    float m = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[3 * i] = points[i].x - cx;
        out[3 * i + 1] = points[i].y - cy;
        out[3 * i + 2] = points[i].z - cz;
        for (int c = 0; c < 3; ++c)
            m = std::max(m, std::fabs(out[3 * i + std::size_t(c)]));
    }
    // Points that are all one have no extent to scale by: they sit at the
    // centre.
    const float scale = m > 0 && std::isfinite(m) ? 1.0f / (2 * m) : 0.0f;
    // The farthest coordinate already lands on 0.5 or -0.5; the clamp removes what rounding adds.
    for (std::size_t i = 0; i < 3 * n; ++i)
        out[i] = std::clamp(out[i] * scale, -0.5f, 0.5f);
    return true;
}

bool NoxToTGATranslator::normalizeUVs(const PyxArray<Vector2f>& uvs, PyxArray<Vector2i>& pixels, int width,
                                      int height)
{
    pixels.assign(uvs.size(), Vector2i());
    if (uvs.empty())
        return true;
    float umin = uvs[0].x, umax = uvs[0].x, vmin = uvs[0].y, vmax = uvs[0].y;
    for (const Vector2f& t : uvs) {
        umin = std::min(umin, t.x);
        umax = std::max(umax, t.x);
        vmin = std::min(vmin, t.y);
        vmax = std::max(vmax, t.y);
    }
    // One scale for both directions keeps the shape of the UV layout. On a 64 x 64 map with U from
    // 0 to 2 and V from 0 to 1, s is 2: U = 2 reaches column 63, but V = 1 stops at row 32.
    const float s = std::max(umax - umin, vmax - vmin);
    // UVs that are all one have no scale: they share the first pixel.
    if (!(s > 0) || !std::isfinite(s))
        return true;
    // Adding 0.5 before the cut rounds to the nearest pixel. The comparisons hold the result
    // within 0 to size - 1, and NaN fails both and gives 0, so int(p) is not reached with it.
    auto toPixel = [](float t, int size) {
        const float p = t * float(size - 1) + 0.5f;
        return p >= float(size - 1) ? size - 1 : p > 0 ? int(p) : 0;
    };
    for (std::size_t j = 0; j < uvs.size(); ++j)
        pixels[j] = Vector2i(toPixel((uvs[j].x - umin) / s, width), toPixel((uvs[j].y - vmin) / s, height));
    return true;
}

// Sums the turns between the direction from b to the pixel and the one from the pixel to a. Each
// turn is pi less the angle under which the pixel sees that edge. Inside, those angles add up to 2
// pi, so the turns add up to 3 pi - 2 pi = pi; outside, the sum is larger. In the middle of an
// equilateral triangle it is 3 x 60 degrees.
bool NoxToTGATranslator::checkInTriangle(Vector2i& pixel, int* corners, PyxArray<Vector2i>& polygon)
{
    float sum = 0;
    for (int k = 0; k < 3; ++k) {
        const Vector2i& a = polygon[std::size_t(corners[k])];
        const Vector2i& b = polygon[std::size_t(corners[(k + 1) % 3])];
        const Vector2i d1 = pixel - b, d2 = a - pixel;
        const float l1 = length(d1.x, d1.y), l2 = length(d2.x, d2.y);
        // The pixel lies on a corner: it counts as inside, and the division by the lengths below
        // is avoided.
        if (l1 < kEps || l2 < kEps)
            return true;
        const float c = (float(d1.x) * float(d2.x) + float(d1.y) * float(d2.y)) / (l1 * l2);
        // Rounding can push the cosine just past 1, where acos would return NaN and the final
        // comparison would fail.
        sum += std::acos(std::clamp(c, -1.0f, 1.0f));
    }
    return std::fabs(sum - kPi) <= kAngleTolerance;
}

// Solves pixel - A = s * (B - A) + t * (C - A) and blends the corner values with 1 - s - t, s and
// t. For A (0,0), B (4,0), C (0,4) and the pixel (1,2), t is 2/4 and s is 1/4, so the weights are
// 0.25, 0.25 and 0.5. The values are read from the image at the corners' pixels, which must be
// filled beforehand.
Vector3f NoxToTGATranslator::computePointInTriangle(Vector2i& pixel, int* corners, PyxArray<Vector2i>& polygon,
                                                    PyxArray<Vector3f>& image, int size)
{
    const Vector2i& A = polygon[std::size_t(corners[0])];
    const Vector2i& B = polygon[std::size_t(corners[1])];
    const Vector2i& C = polygon[std::size_t(corners[2])];
    auto V = [&](const Vector2i& X) -> const Vector3f& {
        return image[std::size_t(X.y) * std::size_t(size) + std::size_t(X.x)];
    };
    const float e1x = float(B.x - A.x), e1y = float(B.y - A.y);
    const float e2x = float(C.x - A.x), e2y = float(C.y - A.y);
    const float e3x = float(pixel.x - A.x), e3y = float(pixel.y - A.y);
    const Vector3f mean = (V(A) + V(B) + V(C)) * (1.0f / 3.0f);
    float s, t;
    // With B straight above or below A, the x equation holds t alone, so it is solved first; the
    // next branch does the same with y. If C lies on that line too, the triangle has no area and
    // the mean stands in.
    if (std::fabs(e1x) < kEps) {
        if (std::fabs(e2x) < kEps)
            return mean;
        t = e3x / e2x;
        if (std::fabs(e1y) < kEps)
            return V(A);
        s = (e3y - t * e2y) / e1y;
    } else if (std::fabs(e1y) < kEps) {
        if (std::fabs(e2y) < kEps)
            return mean;
        t = e3y / e2y;
        s = (e3x - t * e2x) / e1x;
    } else {
        // Twice the signed area of the triangle. Near zero the corners are in line and no unique s
        // and t exist.
        const float D = e2x * e1y - e2y * e1x;
        if (std::fabs(D) < kEps)
            return V(A);
        t = (e3x * e1y - e3y * e1x) / D;
        s = (e3x - t * e2x) / e1x;
    }
    return V(A) * (1 - s - t) + V(B) * s + V(C) * t;
}

// Expects a square image, as size serves both as the row length and as the limit for y. Each loop
// becomes a polygon of distinct pixels, split into a fan from its first one.
bool NoxToTGATranslator::interpImage(const PyxArray<int>& loopStarts, const PyxArray<int>& uvIndices,
                                     PyxArray<Vector2i>& uvPixels, PyxArray<Vector3f>& image, int size)
{
    PyxArray<Vector2i> polygon;
    const std::size_t faces = loopStarts.empty() ? 0 : loopStarts.size() - 1;
    for (std::size_t f = 0; f < faces; ++f) {
        polygon.clear();
        // Offsets outside the index array shorten the loop instead of reading past its ends.
        const int from = std::max(loopStarts[f], 0);
        const int to = std::min(loopStarts[f + 1], uvIndices.getSize());
        for (int k = from; k < to; ++k) {
            const int j = uvIndices[std::size_t(k)];
            if (j < 0 || j >= uvPixels.getSize())
                continue;
            const Vector2i& p = uvPixels[std::size_t(j)];
            // Different UVs can round to the same pixel. Repeats would make edges of no length,
            // and fewer than three distinct pixels enclose nothing.
            if (std::find(polygon.begin(), polygon.end(), p) == polygon.end())
                polygon.add(p);
        }
        if (polygon.size() < 3)
            continue;
        int x0 = polygon[0].x, x1 = x0, y0 = polygon[0].y, y1 = y0;
        for (const Vector2i& p : polygon) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, size - 1);
        y1 = std::min(y1, size - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Vector3f& at = image[std::size_t(y) * std::size_t(size) + std::size_t(x)];
                // Pixels set from a UV or by an earlier face keep their value, so on an edge
                // shared by two faces the first face decides.
                if (!isEmpty(at))
                    continue;
                Vector2i pixel(x, y);
                // The last fan triangle that holds the pixel gives its value.
                Vector3f value = at;
                for (int j = 1; j + 1 < polygon.getSize(); ++j) {
                    int corners[3] = {0, j, j + 1};
                    if (checkInTriangle(pixel, corners, polygon))
                        value = computePointInTriangle(pixel, corners, polygon, image, size);
                }
                // Stored after the whole fan has been tried: this pixel may itself be a corner
                // that computePointInTriangle reads.
                at = value;
            }
    }
    return true;
}

bool NoxToTGATranslator::faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                                        const PyxArray<Vector3f>&, const PyxArray<int>&, const PyxArray<int>&,
                                        const PyxArray<int>&, const PyxArray<int>& loopStarts,
                                        const PyxArray<int>& pointIndices, const PyxArray<int>& uvIndices,
                                        const PyxArray<int>&, const PyxArray<int>&)
{
    if (!m_visible)
        return false;
    const std::size_t n = points.size();
    std::vector<float> normal(3 * n);
    normalizePoints(points, normal.data());
    // Working copies: the size and type chosen below for one shape do not carry over to the next.
    int w = m_width, h = m_height, type = m_tgaType;

    // Unreached pixels stay at (0, 0, 0): the centre.
    std::vector<float> map;
    auto sized = [&map](int width, int height) { map.assign(3 * std::size_t(width) * std::size_t(height), 0.0f); };
    auto putPoint = [&](std::size_t pos, std::size_t point) {
        // This test lets the layouts run freely: points beyond the map are dropped, and positions
        // without a point keep the centre.
        if (point < n && 3 * pos + 2 < map.size())
            std::memcpy(&map[3 * pos], &normal[3 * point], 3 * sizeof(float));
    };
    // The sphere layout: the first point over w - 1 pixels, the points, the
    // last point up to the end.
    auto sphere = [&] {
        // At 64 x 64 with 3970 points, the first point fills the 63 pixels before the run and its
        // own, which is row 0. Points 1 to 3968 fill 62 rows, and the last point fills the final
        // 64 pixels.
        const std::size_t first = std::size_t(w) - 1, total = map.size() / 3;
        for (std::size_t pos = 0; pos < total && n > 0; ++pos)
            putPoint(pos, pos < first ? 0 : std::min(pos - first, n - 1));
    };
    auto cylinder = [&] {
        // At 64 x 64 with 3776 points, the first row fills rows 0 and 1, the points fill the next
        // 59, and the first row comes again in the remaining three.
        const std::size_t row = std::size_t(w), total = map.size() / 3;
        for (std::size_t pos = 0; pos < total; ++pos) {
            if (pos < 2 * row)
                putPoint(pos, pos % row);
            else if (pos - 2 * row < n)
                putPoint(pos, pos - 2 * row);
            else
                putPoint(pos, (pos - 2 * row - n) % row);
        }
    };
    auto asTheyAre = [&] {
        for (std::size_t pos = 0; pos < n; ++pos)
            putPoint(pos, pos);
    };

    // One zero is enough to choose the automatic layout; the other dimension is then ignored.
    if (w == 0 || h == 0) {
        w = h = kDefaultSize;
        sized(w, h);
        if (n == kSphereCount) {
            type = NoxSculptShape::TGASphere;
            sphere();
        } else if (n == kGridCount) {
            type = NoxSculptShape::TGAHeight;
            asTheyAre();
        } else if (n == kCylinderCount) {
            type = NoxSculptShape::TGACylinder;
            cylinder();
        } else {
            if (uvs.empty())
                return false;
            // The UV layout: each UV's pixel takes the point of the last
            // corner that uses it, and the faces fill the pixels between.
            PyxArray<Vector2i> uvPixels;
            normalizeUVs(uvs, uvPixels, w, h);
            // A UV that no valid corner refers to keeps point 0.
            std::vector<int> uvPoint(uvs.size(), 0);
            const std::size_t corners = std::min(uvIndices.size(), pointIndices.size());
            for (std::size_t k = 0; k < corners; ++k) {
                const int j = uvIndices[k], p = pointIndices[k];
                if (j >= 0 && std::size_t(j) < uvs.size() && p >= 0 && std::size_t(p) < n)
                    uvPoint[std::size_t(j)] = p;
            }
            PyxArray<Vector3f> image(std::size_t(w) * std::size_t(h));
            for (std::size_t j = 0; j < uvs.size(); ++j) {
                if (n == 0)
                    break;
                const std::size_t p = std::size_t(uvPoint[j]);
                // normalizeUVs keeps the pixels within the map, so this index is in range when w
                // and h match the call above. Where several UVs share a pixel, the last one wins.
                image[std::size_t(uvPixels[j].y) * std::size_t(w) + std::size_t(uvPixels[j].x)] =
                    Vector3f(&normal[3 * p]);
            }
            interpImage(loopStarts, uvIndices, uvPixels, image, w);
            for (std::size_t i = 0; i < image.size(); ++i) {
                map[3 * i] = image[i].x;
                map[3 * i + 1] = image[i].y;
                map[3 * i + 2] = image[i].z;
            }
        }
    } else {
        // The product is taken in 64 bits, so that two large dimensions cannot overflow int before
        // the comparison.
        if (w < 0 || h < 0 || w > kMaxSize || h > kMaxSize || (long long)w * h > kMaxPixels) {
            NoxSdkLog::out("NoxToTGATranslator: a map of %d x %d cannot be written (shape %s)\n", w, h,
                           m_shapeName.c_str());
            return false;
        }
        sized(w, h);
        if (type == NoxSculptShape::TGACylinder)
            cylinder();
        else if (isSphereLayout(type))
            sphere();
        else
            asTheyAre();
    }
    // type may have been set by the point count above, so an automatic cylinder is mirrored as
    // well. The 32 bits match the four bytes per pixel that writeToTGAfile lays out.
    writeToTGAfile(map.data(), w, h, 32, type == NoxSculptShape::TGACylinder);
    return true;
}

bool NoxToTGATranslator::writeToTGAfile(const float* xyz, int width, int height, int bits, bool mirror)
{
    using namespace NoxTGA;
    unsigned char header[kHeaderSize] = {};
    header[kImageType] = kTrueColor;
    NoxByteOrder::putLittleEndian16(header + kWidth, static_cast<std::uint16_t>(width));
    NoxByteOrder::putLittleEndian16(header + kHeight, static_cast<std::uint16_t>(height));
    header[kPixelDepth] = static_cast<unsigned char>(bits);
    // Descriptor 0: the first row written is the bottom one, left to right.
    localWrite(header, 1, kHeaderSize);

    const std::size_t w = std::size_t(width), h = std::size_t(height);
    std::vector<unsigned char> pixels(4 * w * h);
    unsigned char* out = pixels.data();
    for (std::size_t row = 0; row < h; ++row)
        for (std::size_t col = 0; col < w; ++col, out += 4) {
            // Mirroring reverses the columns within a row and leaves the row order alone: with w =
            // 64, column 0 takes the point of column 63.
            const float* p = xyz + 3 * (row * w + (mirror ? w - 1 - col : col));
            // TGA stores blue, green, red, so x ends up in red, y in green and z in blue. The
            // fourth byte is 0.
            out[0] = channelByte(p[2]);
            out[1] = channelByte(p[1]);
            out[2] = channelByte(p[0]);
            out[3] = 0;
        }
    if (!pixels.empty())
        localWrite(pixels.data(), 1, unsigned(pixels.size()));
    return true;
}
