// Run-time types of the kernel: registration by name, creation by name and
// kind tests through KClass::castIn, so that kind tests never rely on the
// compiler's RTTI.
#pragma once

#include "KString.h"

#include <cstddef>

class KClass;

class KType {
public:
    using Factory = KClass* (*)();

    // Registers a type; parent may be null. The name must stay valid.
    KType(const char* name, const KType* parent, Factory factory = nullptr);
    KType(const KType&) = delete;
    KType& operator=(const KType&) = delete;

    const char* getName() const { return m_name; }
    const KType* getParent() const { return m_parent; }
    bool isDerivedFrom(const KType* t) const;

    // A new object of this type, or null when the type cannot be created.
    KClass* createInstance() const { return m_factory ? m_factory() : nullptr; }

    // The registered type of that name (exact, case-sensitive), or null.
    static const KType* getFromName(const KString& name);
    static const KType* getFromName(const char* name);

    // Offset of a named base inside objects of this type, recorded for hosts
    // that convert raw pointers; kept as data only.
    void setConvertOffset(const char* baseName, std::ptrdiff_t offset);
    std::ptrdiff_t getConvertOffset(const char* baseName) const;

private:
    const char* m_name;
    const KType* m_parent;
    Factory m_factory;
    struct Offset {
        const char* name;
        std::ptrdiff_t offset;
    };
    Offset m_offsets[4] = {};
    int m_numOffsets = 0;
};

class KClass {
public:
    virtual ~KClass() = default;
    static const KType* getClassTypeID();
    virtual const KType* getType() const { return getClassTypeID(); }
    // This object seen as type t, or null when it is of another kind.
    virtual void* castIn(const KType* t);
    const void* castIn(const KType* t) const { return const_cast<KClass*>(this)->castIn(t); }
    bool isOfType(const KType* t) const { return getType()->isDerivedFrom(t); }
};

// Typed form of castIn: null for a null object or one of another kind.
template <class T, class U>
T* kCast(U* obj)
{
    return obj ? static_cast<T*>(const_cast<void*>(static_cast<const KClass*>(obj)->castIn(T::getClassTypeID())))
               : nullptr;
}

// Declares the run-time type of a class with one KClass-derived parent.
#define K_DECLARE_TYPE(Class, Parent)                                                   \
public:                                                                                 \
    static const KType* getClassTypeID();                                               \
    const KType* getType() const override { return getClassTypeID(); }                  \
    void* castIn(const KType* t) override                                               \
    {                                                                                   \
        return t == getClassTypeID() ? static_cast<void*>(this) : Parent::castIn(t);   \
    }                                                                                   \
                                                                                        \
private:

// Defines it; Name is the registered type name. Factory may be nullptr.
#define K_DEFINE_TYPE(Class, Parent, Name, Factory)                                     \
    const KType* Class::getClassTypeID()                                                \
    {                                                                                   \
        static const KType type(Name, Parent::getClassTypeID(), Factory);               \
        return &type;                                                                   \
    }                                                                                   \
    /* registered at load time, so that lookups by name find it */                      \
    [[maybe_unused]] static const KType* const s_kTypeReg_##Class = Class::getClassTypeID();
