#include "KType.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

std::unordered_map<std::string, const KType*>& registry()
{
    static std::unordered_map<std::string, const KType*> r;
    return r;
}

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

KType::KType(const char* name, const KType* parent, Factory factory)
    : m_name(name), m_parent(parent), m_factory(factory)
{
    std::lock_guard lock(registryMutex());
    registry()[name] = this;
}

bool KType::isDerivedFrom(const KType* t) const
{
    for (const KType* p = this; p; p = p->m_parent)
        if (p == t)
            return true;
    return false;
}

const KType* KType::getFromName(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard lock(registryMutex());
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

const KType* KType::getFromName(const KString& name)
{
    return getFromName(name.toUtf8().c_str());
}

void KType::setConvertOffset(const char* baseName, std::ptrdiff_t offset)
{
    for (int i = 0; i < m_numOffsets; ++i) {
        if (std::strcmp(m_offsets[i].name, baseName) == 0) {
            m_offsets[i].offset = offset;
            return;
        }
    }
    if (m_numOffsets < int(std::size(m_offsets)))
        m_offsets[m_numOffsets++] = {baseName, offset};
}

std::ptrdiff_t KType::getConvertOffset(const char* baseName) const
{
    for (int i = 0; i < m_numOffsets; ++i)
        if (std::strcmp(m_offsets[i].name, baseName) == 0)
            return m_offsets[i].offset;
    return 0;
}

const KType* KClass::getClassTypeID()
{
    static const KType type("KClass", nullptr, nullptr);
    return &type;
}

void* KClass::castIn(const KType* t)
{
    return t == getClassTypeID() ? static_cast<void*>(this) : nullptr;
}
