// Stand-in of the host's Open Inventor and VRML reader. The library reads no
// such file itself: the host reads the scene graph with its own reader and
// hands it over through the OivVRMLFormat callbacks. Here Coin3D reads the
// file (SoDB::readAll) and a SoCallbackAction walks it, feeding shapes,
// transforms, materials and NURBS to the format. Only this layer depends on
// Coin3D; the library never includes it.
//
// What Coin3D holds is passed on in the interface's terms: faces as -1
// separated index runs checked against their coordinates, NURBS curves and
// surfaces from their fields (trimmed surfaces one B-rep each), primitives
// and every other surface shape, once the format refuses them, as their
// triangles. Points, text and lights carry nothing the interface takes: a log
// line says so.
#pragma once

#include <cstddef>
#include <string>

class OivVRMLFormat;
class SoSeparator;

class OivSceneReader {
public:
    enum Dialect { Unknown, Inventor, VRML1, VRML2 };

    // Nesting deeper than this is refused before Coin3D parses the text.
    static constexpr int kMaxDepth = 256;

    OivSceneReader();
    OivSceneReader(const OivSceneReader&) = delete;
    OivSceneReader& operator=(const OivSceneReader&) = delete;
    ~OivSceneReader();

    // Reads the scene graph; false with "Cannot open given file\n" (missing,
    // or not a regular file) or "Not a valid file\n".
    bool readFile(const char* path);
    // The same from memory; the bytes need not outlive the call.
    bool readBuffer(const void* data, std::size_t size);
    // Walks the scene read last and calls the format in scene order. False
    // without a scene.
    bool feed(OivVRMLFormat& format);
    // readFile then feed.
    bool importFile(const char* path, OivVRMLFormat& format);

    Dialect getDialect() const { return m_dialect; }
    const char* getErrorMessage() const { return m_error.empty() ? nullptr : m_error.c_str(); }

    // Once per process; every constructor calls it.
    static void initCoin();

private:
    bool readFrom(class SoInput& in, const char* text, std::size_t size);
    void release();

    SoSeparator* m_root = nullptr;
    Dialect m_dialect = Unknown;
    std::string m_error;
};
