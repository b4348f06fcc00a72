// Intrusive reference counting of host objects.
#pragma once

#include <utility>

class MultiRefObject {
public:
    MultiRefObject() = default;
    MultiRefObject(const MultiRefObject&) : m_refs(0) {}
    MultiRefObject& operator=(const MultiRefObject&) { return *this; }
    virtual ~MultiRefObject() = default;

    void ref() const { ++m_refs; }
    // Deletes the object when the last reference goes.
    void unref() const
    {
        if (--m_refs <= 0)
            delete this;
    }
    // Drops a reference without deleting (hands an object back to its creator).
    void unrefNoDelete() const { --m_refs; }
    int getRefCount() const { return m_refs; }

private:
    mutable int m_refs = 0;
};

// Holds one reference for its lifetime.
template <class T>
class AutoRefUnref {
public:
    AutoRefUnref() = default;
    AutoRefUnref(T* p) : m_p(p)
    {
        if (m_p)
            m_p->ref();
    }
    AutoRefUnref(const AutoRefUnref& o) : AutoRefUnref(o.m_p) {}
    AutoRefUnref(AutoRefUnref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    AutoRefUnref& operator=(AutoRefUnref o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~AutoRefUnref()
    {
        if (m_p)
            m_p->unref();
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void reset(T* p = nullptr) { *this = AutoRefUnref(p); }

private:
    T* m_p = nullptr;
};
