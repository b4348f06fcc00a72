// The scene graph is a DAG of nodes joined by links. A parent owns its child
// links; a link holds one reference on its child, so a node lives while some
// parent (or holder) keeps it. A node may be linked under several parents or
// several times under one: each link is one instance with its own attributes.
#pragma once

#include "MatAff4f.h"
#include "NoxBaseClass.h"
#include "NoxParam.h"

#include <memory>
#include <vector>

class NoxMaterial;
class NoxNode;

class NoxNodeLink {
public:
    NoxNodeLink(NoxNode* parent, NoxNode* child, const MatAff4f& m);
    NoxNodeLink(const NoxNodeLink&) = delete;
    NoxNodeLink& operator=(const NoxNodeLink&) = delete;
    ~NoxNodeLink();

    NoxNode* getParent() const { return m_parent; }
    NoxNode* getChild() const { return m_child; }

    // A link has a transform unless it is the identity: setting the identity
    // removes it, so that scenes read back compare equal to what was written.
    bool getTransform(MatAff4f& out) const;
    const MatAff4f& getMatrix() const { return m_transform; }
    void setTransform(const MatAff4f& m) { m_transform = m; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    bool isLocked() const { return m_locked; }
    void setLocked(bool v) { m_locked = v; }
    int getLayerNum() const { return m_layer; }
    void setLayerNum(int l) { m_layer = l; }
    // Holds one reference on the material; null clears it.
    NoxMaterial* getMaterial() const { return m_material; }
    void setMaterial(NoxMaterial* m);
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }

private:
    NoxNode* m_parent;
    NoxNode* m_child;
    MatAff4f m_transform;
    bool m_visible = true;
    bool m_locked = false;
    int m_layer = 0;
    NoxMaterial* m_material = nullptr;
    int m_id = -1;
};

class NoxNode : public NoxBaseClass {
    K_DECLARE_TYPE(NoxNode, NoxBaseClass)
public:
    NoxNode() = default;
    NoxNode(const NoxNode&) = delete;
    NoxNode& operator=(const NoxNode&) = delete;
    ~NoxNode() override;

    // Appends a link to child under this node, which becomes the last child
    // link. Refused (null) for a null child, for this node itself and for an
    // ancestor of this node: the graph stays acyclic.
    NoxNodeLink* addChild(NoxNode* child, const MatAff4f& m = MatAff4f());
    // Attaches a construction-history input: a link with the identity.
    NoxNodeLink* _addChild(NoxNode* child) { return addChild(child); }
    // Removes child link i; false when there is none.
    bool _removeChild(int i);
    // Removes every link of this node to child; false when there was none.
    bool removeChild(NoxNode* child);
    void removeAllChildren();

    int getNumChildren() const { return int(m_children.size()); }
    // Null for an index out of range.
    NoxNode* getChild(int i) const;
    NoxNodeLink* getChildLink(int i) const;
    int findChildLink(const NoxNodeLink* link) const;
    int getNumParents() const { return int(m_parents.size()); }
    NoxNodeLink* getParentLink(int i) const;
    // True when node is this one or lies below it.
    bool isAncestorOf(const NoxNode* node) const;

    int getNumBuildErrors() const { return m_buildErrors; }
    int getNumBuildWarnings() const { return m_buildWarnings; }
    void setNumBuildErrors(int n) { m_buildErrors = n; }
    void setNumBuildWarnings(int n) { m_buildWarnings = n; }
    bool hasBuildErrors() const { return m_buildErrors > 0; }
    bool hasBuildWarnings() const { return m_buildWarnings > 0; }

    // Free for a traversal to mark nodes; -1 when unmarked. A full int, so
    // large scenes never wrap into "unmarked".
    int getSerializationTag() const { return m_serializationTag; }
    void setSerializationTag(int t) { m_serializationTag = t; }

    // The node's parameters (a history shape's settings, for one).
    NoxParamContainer& getParamContainer() { return m_params; }
    const NoxParamContainer& getParamContainer() const { return m_params; }
    // Parameters a shape carries beside them, written as its extra data.
    NoxParamContainer& getExtraDataContainer() { return m_extraData; }
    const NoxParamContainer& getExtraDataContainer() const { return m_extraData; }

private:
    friend class NoxNodeLink;
    std::vector<std::unique_ptr<NoxNodeLink>> m_children;
    std::vector<NoxNodeLink*> m_parents;
    int m_buildErrors = 0;
    int m_buildWarnings = 0;
    int m_serializationTag = -1;
    NoxParamContainer m_params;
    NoxParamContainer m_extraData;
};

class NoxGroup : public NoxNode {
    K_DECLARE_TYPE(NoxGroup, NoxNode)
};

// The root of a scene graph; it takes no part in paths of indices (child i
// of the root is the first step).
class NoxRootNode : public NoxGroup {
    K_DECLARE_TYPE(NoxRootNode, NoxGroup)
};
