// Knot vectors as the native callbacks take them: each distinct value once
// with its multiplicity. Shared by the importers whose formats list every
// knot (OBJ, Open Inventor and VRML).
#pragma once

#include <vector>

namespace noxknots {

// Walks the vector once: a knot equal to the current value (exact float
// comparison) raises its multiplicity, any other starts a new value. The
// values are neither normalised nor shifted.
template <class Value, class Mult>
void compressKnots(int n, const float* knots, std::vector<Value>& values, std::vector<Mult>& mults)
{
    values.clear();
    mults.clear();
    for (int i = 0; i < n; ++i) {
        if (!values.empty() && float(values.back()) == knots[i]) {
            ++mults.back();
        } else {
            values.push_back(Value(knots[i]));
            mults.push_back(Mult(1));
        }
    }
}

} // namespace noxknots
