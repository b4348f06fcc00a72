// Paths from the scene root down to a node, one child-link index per step.
// Steps hold references on their nodes, and each link is looked up again on
// use, so a path whose link was removed reports itself invalid instead of
// pointing at freed memory.
#pragma once

#include "MatAff4f.h"
#include "NoxBaseClass.h"

#include <vector>

class NoxMaterial;
class NoxNode;
class NoxNodeLink;

class NoxNodePath : public NoxBaseClass {
    K_DECLARE_TYPE(NoxNodePath, NoxBaseClass)
public:
    NoxNodePath() = default;
    NoxNodePath(const NoxNodePath& o) = default;
    NoxNodePath& operator=(const NoxNodePath& o) = default;
    ~NoxNodePath() override = default;

    // Starts at root with no step.
    void init(NoxNode* root);
    // Appends the step to child link i of the current node; false, nothing
    // changed, when there is no such link.
    bool push(int childIndex);
    // Appends the step to the last link of the current node whose child is
    // node; false when there is none.
    bool push(NoxNode* node);
    void pop();
    // Forgets the root and every step.
    void clear();

    NoxNode* getRoot() const { return m_root.get(); }
    int getLength() const { return int(m_steps.size()); }
    int getIndex(int step) const { return m_steps[std::size_t(step)].index; }
    // The node at the end (the root for an empty path), null when cleared.
    NoxNode* getNode() const;
    // Link of a step; null when it no longer exists.
    NoxNodeLink* getLink(int step) const;
    // The last link, null for an empty or invalid path.
    NoxNodeLink* getTail() const;
    // Every step still leads where it led when pushed.
    bool isValid() const;
    // World transform of the end node: the step transforms composed from the
    // end up (p * M_last * ... * M_first with row vectors).
    MatAff4f getTransform() const;
    // A copy as a persistent path, with no reference held yet.
    NoxNodePath* getObject() const { return new NoxNodePath(*this); }
    // Some node above the end node is a construction-history shape (the end
    // node is one of its inputs).
    bool isUnderDynamicShape() const;
    // The path without its last step (the root alone stays as it is).
    NoxNodePath getParentObject() const;
    // Material of the last link; null for an empty or invalid path.
    NoxMaterial* getMaterial() const;

    bool operator==(const NoxNodePath& o) const;

private:
    struct Step {
        int index;
        AutoRefUnref<NoxNode> node;
    };
    AutoRefUnref<NoxNode> m_root;
    std::vector<Step> m_steps;
};

// The path a traversal or builder walks with.
class NoxPath : public NoxNodePath {
    K_DECLARE_TYPE(NoxPath, NoxNodePath)
};
