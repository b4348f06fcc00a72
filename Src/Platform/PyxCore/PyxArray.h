// Growable array of the core library.
#pragma once

#include <vector>

template <class T>
class PyxArray : public std::vector<T> {
public:
    using std::vector<T>::vector;
    int getSize() const { return int(this->size()); }
    void add(const T& v) { this->push_back(v); }
};
