/*
 * Builds, combines and inverts affine transforms stored as sixteen floats. The factories and the
 * inverse start from the identity a new matrix holds and overwrite only the entries they need, so
 * column 3 stays 0, 0, 0, 1. Points and directions are multiplied as rows from the left, which is
 * why offsets sit in row 3 and why the left factor of a product takes effect first.
 */
#include "MatAff4f.h"

#include <cmath>
#include <cstring>

void MatAff4f::makeIdentity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

bool MatAff4f::isIdentity() const
{
    // The comparison is exact, with no tolerance: a matrix that drifted by one rounding step is no
    // longer the identity, and a NaN entry makes the answer false.
    return *this == MatAff4f();
}

void MatAff4f::setValue(const float v[16])
{
    // The sixteen floats are taken row by row, so the translation comes from v[12], v[13] and
    // v[14].
    std::memcpy(m, v, sizeof m);
}

void MatAff4f::getValue(float v[16]) const
{
    std::memcpy(v, m, sizeof m);
}

bool MatAff4f::operator==(const MatAff4f& o) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c])
                return false;
    return true;
}

MatAff4f MatAff4f::operator*(const MatAff4f& b) const
{
    // The product is built in a separate matrix because its operands are still being read; this
    // lets callers assign the result back to either operand.
    MatAff4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Vector3f MatAff4f::multPoint(const Vector3f& p) const
{
    // Column 3 is neither read nor divided by, so the result holds only for an affine matrix, not
    // a projective one.
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

Vector3f MatAff4f::multDirection(const Vector3f& d) const
{
    // Row 3 is left out, so translation has no effect on a direction. The length is not restored
    // after scaling.
    return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
            d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
            d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
}

float MatAff4f::determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
         - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
         + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

MatAff4f MatAff4f::inverse() const
{
    const float det = determinant();
    MatAff4f r;
    // A singular or non-finite matrix yields the identity, which a caller cannot tell from a real
    // result without testing the determinant first.
    if (det == 0.0f || !std::isfinite(det))
        return r;
    const float inv = 1.0f / det;
    // Each entry is a cofactor of the transposed 3x3 part divided by the determinant.
    r.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
    r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    r.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
    r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    r.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
    r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    // The linear part must be complete before this step, which sends the old offset through it and
    // negates it. Scale 2 with offset 4 in x gives 0.5 and -(4 * 0.5) = -2.
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = -(m[3][0] * r.m[0][j] + m[3][1] * r.m[1][j] + m[3][2] * r.m[2][j]);
    return r;
}

MatAff4f MatAff4f::transpose() const
{
    MatAff4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

MatAff4f MatAff4f::translation(const Vector3f& t)
{
    MatAff4f r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

MatAff4f MatAff4f::scaling(const Vector3f& s)
{
    MatAff4f r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

MatAff4f MatAff4f::rotation(const Vector3f& axis, float angle)
{
    const Vector3f a = axis.normalized();
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    MatAff4f r;
    // Row-vector form: the transpose of the column-vector rotation.
    r.m[0][0] = t * a.x * a.x + c;
    // The signs of the s terms fix the turning sense: 90 degrees about z makes this entry 1, so
    // (1, 0, 0) goes to (0, 1, 0).
    r.m[0][1] = t * a.x * a.y + s * a.z;
    r.m[0][2] = t * a.x * a.z - s * a.y;
    r.m[1][0] = t * a.x * a.y - s * a.z;
    r.m[1][1] = t * a.y * a.y + c;
    r.m[1][2] = t * a.y * a.z + s * a.x;
    r.m[2][0] = t * a.x * a.z + s * a.y;
    r.m[2][1] = t * a.y * a.z - s * a.x;
    r.m[2][2] = t * a.z * a.z + c;
    return r;
}
