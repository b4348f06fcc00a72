// Modification records: what an edit of a face set did to its topology, for
// callers that keep per-face tables in step.
#pragma once

#include "PyxArray.h"

class NoxGeomTopoModif {
public:
    // 0 undefined, 1 faces renumbered (getToOld maps new faces to old ones, -1
    // for a new face), 2 faces rebuilt (per-face tables start over).
    int getModifType() const { return m_type; }
    void setModifType(int t) { m_type = t; }
    PyxArray<int>& getToOld() { return m_toOld; }
    const PyxArray<int>& getToOld() const { return m_toOld; }

private:
    int m_type = 0;
    PyxArray<int> m_toOld;
};

class NoxGeomModif {
public:
    // Nothing is known of the change: listeners rebuild what they hold.
    void setUndefinedModif() { m_undefined = true; m_topo = NoxGeomTopoModif(); }
    bool isUndefined() const { return m_undefined; }
    NoxGeomTopoModif& getTopoModif() { return m_topo; }
    const NoxGeomTopoModif& getTopoModif() const { return m_topo; }

private:
    bool m_undefined = false;
    NoxGeomTopoModif m_topo;
};
