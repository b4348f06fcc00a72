#include "NoxPath.h"

#include "NoxDynamicShape.h"
#include "NoxNode.h"

K_DEFINE_TYPE(NoxNodePath, NoxBaseClass, "NoxNodePath", noxCreate<NoxNodePath>)
K_DEFINE_TYPE(NoxPath, NoxNodePath, "NoxPath", noxCreate<NoxPath>)

void NoxNodePath::init(NoxNode* root)
{
    m_steps.clear();
    m_root.reset(root);
}

bool NoxNodePath::push(int childIndex)
{
    NoxNode* cur = getNode();
    NoxNode* child = cur ? cur->getChild(childIndex) : nullptr;
    if (!child)
        return false;
    m_steps.push_back({childIndex, AutoRefUnref<NoxNode>(child)});
    return true;
}

bool NoxNodePath::push(NoxNode* node)
{
    NoxNode* cur = getNode();
    if (!cur || !node)
        return false;
    for (int i = cur->getNumChildren() - 1; i >= 0; --i)
        if (cur->getChild(i) == node)
            return push(i);
    return false;
}

void NoxNodePath::pop()
{
    if (!m_steps.empty())
        m_steps.pop_back();
}

void NoxNodePath::clear()
{
    m_steps.clear();
    m_root.reset();
}

NoxNode* NoxNodePath::getNode() const
{
    return m_steps.empty() ? m_root.get() : m_steps.back().node.get();
}

NoxNodeLink* NoxNodePath::getLink(int step) const
{
    if (step < 0 || step >= getLength() || !m_root)
        return nullptr;
    NoxNode* parent = step == 0 ? m_root.get() : m_steps[std::size_t(step) - 1].node.get();
    NoxNodeLink* l = parent->getChildLink(m_steps[std::size_t(step)].index);
    return l && l->getChild() == m_steps[std::size_t(step)].node.get() ? l : nullptr;
}

NoxNodeLink* NoxNodePath::getTail() const
{
    return m_steps.empty() || !isValid() ? nullptr : getLink(getLength() - 1);
}

bool NoxNodePath::isValid() const
{
    if (!m_root)
        return false;
    for (int i = 0; i < getLength(); ++i)
        if (!getLink(i))
            return false;
    return true;
}

MatAff4f NoxNodePath::getTransform() const
{
    MatAff4f w;
    for (int i = getLength() - 1; i >= 0; --i)
        if (const NoxNodeLink* l = getLink(i))
            w = w * l->getMatrix();
    return w;
}

bool NoxNodePath::operator==(const NoxNodePath& o) const
{
    if (m_root.get() != o.m_root.get() || m_steps.size() != o.m_steps.size())
        return false;
    for (std::size_t i = 0; i < m_steps.size(); ++i)
        if (m_steps[i].index != o.m_steps[i].index || m_steps[i].node.get() != o.m_steps[i].node.get())
            return false;
    return true;
}

bool NoxNodePath::isUnderDynamicShape() const
{
    if (m_steps.empty())
        return false;
    if (kCast<NoxDynamicShape>(m_root.get()))
        return true;
    for (std::size_t i = 0; i + 1 < m_steps.size(); ++i)
        if (kCast<NoxDynamicShape>(m_steps[i].node.get()))
            return true;
    return false;
}

NoxNodePath NoxNodePath::getParentObject() const
{
    NoxNodePath p(*this);
    p.pop();
    return p;
}

NoxMaterial* NoxNodePath::getMaterial() const
{
    const NoxNodeLink* tail = getTail();
    return tail ? tail->getMaterial() : nullptr;
}
