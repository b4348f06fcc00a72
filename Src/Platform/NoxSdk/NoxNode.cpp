#include "NoxNode.h"

#include "NoxMaterial.h"

#include <algorithm>
#include <unordered_set>

K_DEFINE_TYPE(NoxNode, NoxBaseClass, "NoxNode", noxCreate<NoxNode>)
K_DEFINE_TYPE(NoxGroup, NoxNode, "NoxGroup", noxCreate<NoxGroup>)
K_DEFINE_TYPE(NoxRootNode, NoxGroup, "NoxRootNode", nullptr)

NoxNodeLink::NoxNodeLink(NoxNode* parent, NoxNode* child, const MatAff4f& m)
    : m_parent(parent), m_child(child), m_transform(m)
{
    m_child->ref();
    m_child->m_parents.push_back(this);
}

NoxNodeLink::~NoxNodeLink()
{
    setMaterial(nullptr);
    auto& ps = m_child->m_parents;
    ps.erase(std::find(ps.begin(), ps.end(), this));
    m_child->unref();
}

bool NoxNodeLink::getTransform(MatAff4f& out) const
{
    if (m_transform.isIdentity())
        return false;
    out = m_transform;
    return true;
}

void NoxNodeLink::setMaterial(NoxMaterial* m)
{
    if (m)
        m->ref();
    if (m_material)
        m_material->unref();
    m_material = m;
}

NoxNode::~NoxNode()
{
    // Last links first, so that each erase from the child's parent list is
    // cheap and a deep graph unwinds one level at a time.
    while (!m_children.empty())
        m_children.pop_back();
}

bool NoxNode::isAncestorOf(const NoxNode* node) const
{
    if (!node)
        return false;
    // Walk up from node; each node is visited once even in a dense DAG.
    std::vector<const NoxNode*> todo{node};
    std::unordered_set<const NoxNode*> seen{node};
    while (!todo.empty()) {
        const NoxNode* n = todo.back();
        todo.pop_back();
        if (n == this)
            return true;
        for (const NoxNodeLink* l : n->m_parents)
            if (seen.insert(l->getParent()).second)
                todo.push_back(l->getParent());
    }
    return false;
}

NoxNodeLink* NoxNode::addChild(NoxNode* child, const MatAff4f& m)
{
    if (!child || child == this)
        return nullptr;
    // Only a node with children can be an ancestor of this one.
    if (!child->m_children.empty() && child->isAncestorOf(this))
        return nullptr;
    m_children.push_back(std::make_unique<NoxNodeLink>(this, child, m));
    return m_children.back().get();
}

bool NoxNode::_removeChild(int i)
{
    if (i < 0 || i >= getNumChildren())
        return false;
    // Keep the child alive until the link is gone from our list.
    AutoRefUnref<NoxNode> keep(m_children[std::size_t(i)]->getChild());
    m_children.erase(m_children.begin() + i);
    return true;
}

bool NoxNode::removeChild(NoxNode* child)
{
    bool any = false;
    for (int i = getNumChildren() - 1; i >= 0; --i) {
        if (m_children[std::size_t(i)]->getChild() == child) {
            _removeChild(i);
            any = true;
        }
    }
    return any;
}

void NoxNode::removeAllChildren()
{
    while (!m_children.empty())
        _removeChild(getNumChildren() - 1);
}

NoxNode* NoxNode::getChild(int i) const
{
    NoxNodeLink* l = getChildLink(i);
    return l ? l->getChild() : nullptr;
}

NoxNodeLink* NoxNode::getChildLink(int i) const
{
    return i >= 0 && i < getNumChildren() ? m_children[std::size_t(i)].get() : nullptr;
}

int NoxNode::findChildLink(const NoxNodeLink* link) const
{
    for (int i = 0; i < getNumChildren(); ++i)
        if (m_children[std::size_t(i)].get() == link)
            return i;
    return -1;
}

NoxNodeLink* NoxNode::getParentLink(int i) const
{
    return i >= 0 && i < getNumParents() ? m_parents[std::size_t(i)] : nullptr;
}
