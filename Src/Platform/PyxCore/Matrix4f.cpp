/*
 * Splits a matrix into translation, rotation and a stretch along its own axes, and turns a
 * rotation into an axis and angle. The split multiplies the linear part by its transpose, takes
 * eigenvalues and eigenvectors of that product for the squared stretches and their axes, and
 * divides the stretch out to leave the rotation. Work is done in double and narrowed to float only
 * on output. Matrices act on row vectors throughout, so the axis and angle step first transposes
 * its input.
 */
#include "Matrix4f.h"

#include <algorithm>
#include <cmath>

namespace {

using M3 = double[3][3];

// Eigenvalues and eigenvectors (columns of v) of a symmetric matrix, by
// Jacobi rotations.
void symmetricEigen(const M3 a, double d[3], M3 v)
{
    double s[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            s[i][j] = a[i][j];
            v[i][j] = i == j ? 1.0 : 0.0;
        }
    // Each sweep clears the three off-diagonal pairs in turn. Clearing one can refill another, so
    // sweeps repeat until their squared sum is negligible, with 50 as the upper limit.
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = s[0][1] * s[0][1] + s[0][2] * s[0][2] + s[1][2] * s[1][2];
        if (off < 1e-30)
            break;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                // An entry that is already zero needs no rotation, and would be a zero divisor in
                // theta.
                if (std::fabs(s[p][q]) < 1e-300)
                    continue;
                const double theta = (s[q][q] - s[p][p]) / (2.0 * s[p][q]);
                // This is the smaller of the two possible tangents, at most 1 in size, which keeps
                // the rotation within 45 degrees. With 2 and 2 on the diagonal and 1 beside them,
                // theta is 0 and t is 1, and the diagonal becomes 1 and 3.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double skp = s[k][p], skq = s[k][q];
                    s[k][p] = c * skp - sn * skq;
                    s[k][q] = sn * skp + c * skq;
                }
                // The row pass has to work on the output of the column pass; together they form
                // J^T * S * J, which keeps s symmetric and its eigenvalues unchanged.
                for (int k = 0; k < 3; ++k) {
                    const double spk = s[p][k], sqk = s[q][k];
                    s[p][k] = c * spk - sn * sqk;
                    s[q][k] = sn * spk + c * sqk;
                }
                // Only columns are rotated here, so v gathers the product of all rotations and
                // column i stays paired with d[i].
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - sn * vkq;
                    v[k][q] = sn * vkp + c * vkq;
                }
            }
        }
    }
    // The eigenvalues come out in whatever order the sweeps left them, not sorted.
    for (int i = 0; i < 3; ++i)
        d[i] = s[i][i];
}

double det3(const M3 a)
{
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Rows made orthonormal and right-handed; a degenerate row is replaced.
void orthonormalRows(M3 q)
{
    // Scales a row to unit length, or returns false and leaves it untouched when it is too short
    // to have a usable direction.
    auto norm = [](double* r) {
        const double l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (l < 1e-12)
            return false;
        for (int k = 0; k < 3; ++k)
            r[k] /= l;
        return true;
    };
    if (!norm(q[0])) {
        q[0][0] = 1;
        q[0][1] = q[0][2] = 0;
    }
    // Takes away the part of row 1 that lies along row 0. If the two were parallel, nothing is
    // left and the fallback below supplies a direction.
    double d = q[1][0] * q[0][0] + q[1][1] * q[0][1] + q[1][2] * q[0][2];
    for (int k = 0; k < 3; ++k)
        q[1][k] -= d * q[0][k];
    if (!norm(q[1])) {
        // Any direction at right angles to the first row.
        const int a = std::fabs(q[0][0]) < 0.9 ? 0 : 1;
        // The 0.9 limit keeps the chosen coordinate axis well away from row 0, so what remains
        // after the projection is at least about 0.43 long and can be normalized without a check.
        double e[3] = {0, 0, 0};
        e[a] = 1;
        d = e[0] * q[0][0] + e[1] * q[0][1] + e[2] * q[0][2];
        for (int k = 0; k < 3; ++k)
            q[1][k] = e[k] - d * q[0][k];
        norm(q[1]);
    }
    // Row 2 is always replaced by the cross product of the other two, whatever it held, which
    // forces determinant +1.
    q[2][0] = q[0][1] * q[1][2] - q[0][2] * q[1][1];
    q[2][1] = q[0][2] * q[1][0] - q[0][0] * q[1][2];
    q[2][2] = q[0][0] * q[1][1] - q[0][1] * q[1][0];
}

} // namespace

MatRot4f::MatRot4f()
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0f : 0.0f;
}

Mat4fBase::Mat4fBase()
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0f : 0.0f;
}

Mat4fBase::Mat4fBase(const float v[16])
{
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = v[i];
}

void Mat4fBase::getTransform(Vector3f& translation, MatRot4f& rotation, Vector3f& scale, MatRot4f& scaleOrientation,
                             const Vector3f* center) const
{
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = m[i][j];
    // With row vectors the stretch acts first: A = P * Q, P = sqrt(A A^T).
    double aat[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            aat[i][j] = a[i][0] * a[j][0] + a[i][1] * a[j][1] + a[i][2] * a[j][2];
    double lambda[3], v[3][3];
    symmetricEigen(aat, lambda, v);
    // Eigenvectors may come out left-handed. Negating one keeps it an eigenvector and makes v a
    // proper rotation, as scaleOrientation needs.
    if (det3(v) < 0)
        for (int k = 0; k < 3; ++k)
            v[k][2] = -v[k][2];
    // A mirror cannot be part of a rotation, so its sign goes to all three scales. For diag(-1, 1,
    // 1) the scale is (-1, -1, -1) and the rotation diag(1, -1, -1), whose product is the input
    // again.
    const double sign = det3(a) < 0 ? -1.0 : 1.0;
    double s[3];
    // Rounding can push a zero eigenvalue slightly below zero, where the square root would give
    // NaN.
    for (int i = 0; i < 3; ++i)
        s[i] = std::sqrt(std::max(lambda[i], 0.0));
    // Q = V S^-1 V^T A, rows made orthonormal where a scale is zero.
    double q[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                // A flattened direction has no inverse scale; it is left out of the sum, and
                // orthonormalRows fills in rows that end up empty.
                if (s[k] < 1e-12)
                    continue;
                double vt_a = 0;
                for (int l = 0; l < 3; ++l)
                    vt_a += v[l][k] * a[l][j];
                q[i][j] += v[i][k] * vt_a / s[k];
            }
    // The sign must be applied before orthonormalRows, which rebuilds row 2 as right-handed and
    // would otherwise lose the mirror.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            q[i][j] *= sign;
    orthonormalRows(q);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            rotation.m[i][j] = float(q[i][j]);
            // P = SO^-1 S SO with SO = V^T.
            scaleOrientation.m[i][j] = float(v[j][i]);
        }
    scale = Vector3f(float(sign * s[0]), float(sign * s[1]), float(sign * s[2]));
    translation = Vector3f(m[3][0], m[3][1], m[3][2]);
    if (center) {
        // T' = T + c - c * A: the centre moved by the linear part.
        const Vector3f& c = *center;
        for (int j = 0; j < 3; ++j)
            translation[j] -= c.x * m[0][j] + c.y * m[1][j] + c.z * m[2][j] - c[j];
    }
}

const EnhancedMathFunctions* EnhancedMathFunctions::getCurrent()
{
    // One shared instance is built on the first call and lives until the program ends; callers do
    // not own it.
    static const EnhancedMathFunctions provider;
    return &provider;
}

void EnhancedMathFunctions::rotationToAxisAngle(const MatRot4f& r, Vector3f& axis, float& angle) const
{
    // The column-vector form of the rotation is the transpose.
    auto c = [&](int i, int j) { return double(r.m[j][i]); };
    // Goes through a quaternion. Each branch divides by a component that is large in its case,
    // since near a half turn w is close to zero. For 180 degrees about x the trace is -1, the
    // second branch gets s = 4, x = 1 and w = 0, and the angle is pi.
    const double trace = c(0, 0) + c(1, 1) + c(2, 2);
    double w, x, y, z;
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / s;
        x = (c(2, 1) - c(1, 2)) * s;
        y = (c(0, 2) - c(2, 0)) * s;
        z = (c(1, 0) - c(0, 1)) * s;
    } else if (c(0, 0) > c(1, 1) && c(0, 0) > c(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + c(0, 0) - c(1, 1) - c(2, 2));
        w = (c(2, 1) - c(1, 2)) / s;
        x = 0.25 * s;
        y = (c(0, 1) + c(1, 0)) / s;
        z = (c(0, 2) + c(2, 0)) / s;
    } else if (c(1, 1) > c(2, 2)) {
        const double s = 2.0 * std::sqrt(1.0 + c(1, 1) - c(0, 0) - c(2, 2));
        w = (c(0, 2) - c(2, 0)) / s;
        x = (c(0, 1) + c(1, 0)) / s;
        y = 0.25 * s;
        z = (c(1, 2) + c(2, 1)) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + c(2, 2) - c(0, 0) - c(1, 1));
        w = (c(1, 0) - c(0, 1)) / s;
        x = (c(0, 2) + c(2, 0)) / s;
        y = (c(1, 2) + c(2, 1)) / s;
        z = 0.25 * s;
    }
    const double l = std::sqrt(x * x + y * y + z * z);
    // Without rotation the axis is undefined, so x is returned with angle 0 rather than dividing
    // by zero.
    if (l < 1e-12) {
        axis = Vector3f(1, 0, 0);
        angle = 0;
        return;
    }
    axis = Vector3f(float(x / l), float(y / l), float(z / l));
    // Using atan2 on both parts stays accurate for small angles, where acos(w) would not, and
    // tolerates a quaternion slightly off unit length. As l is positive, the angle lies between 0
    // and 2 pi.
    angle = float(2.0 * std::atan2(l, w));
}
