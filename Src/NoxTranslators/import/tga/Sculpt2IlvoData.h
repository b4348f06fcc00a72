// The collector of the sculpt-map import: vertices and faces as the reader
// finds them (OBJ-style indices, 1-based or relative), replayed at close as
// one sculpt face set between beginShape and endShape.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Sculpt2IlvoData;
class SculptFormat;

class SculptObject {
public:
    SculptObject(std::string name, int type) : m_type(type), m_name(std::move(name)) {}
    virtual ~SculptObject() = default;
    virtual void send(Sculpt2IlvoData* collector);

    int getType() const { return m_type; }
    const std::string& getName() const { return m_name; }
    void setName(const char* name) { m_name = name; }
    // Cleared once the object holds geometry.
    bool isEmpty() const { return m_empty; }
    void setEmpty(bool empty) { m_empty = empty; }

private:
    int m_type;
    std::string m_name;
    bool m_empty = true;
};

// Corner indices are 0-based positions in the collector's lists.
class SculptFaceSet : public SculptObject {
public:
    static constexpr int kType = 3;
    explicit SculptFaceSet(const char* name) : SculptObject(name, kType) {}
    void send(Sculpt2IlvoData* collector) override;

    std::vector<int> faceStarts;
    std::vector<int> vertexIndices;
    std::vector<int> uvIndices;
    std::vector<int> normalIndices;
};

class Sculpt2IlvoData {
public:
    explicit Sculpt2IlvoData(SculptFormat& format) : m_format(format) {}
    Sculpt2IlvoData(const Sculpt2IlvoData&) = delete;
    Sculpt2IlvoData& operator=(const Sculpt2IlvoData&) = delete;
    virtual ~Sculpt2IlvoData();

    virtual void addVertex(float x, float y, float z, float w);
    virtual void addVertex(float x, float y, float z);
    virtual void addTextCoord(float u);
    virtual void addTextCoord(float u, float v);
    virtual void addTextCoord(float u, float v, float w);
    virtual void addVertexNormal(float x, float y, float z);
    // A face of n corners; vt and vn may be null. Nothing for n < 1.
    virtual void addFace(int n, const int* v, const int* vt, const int* vn);
    virtual void setObjectName(const char* name);
    // Replays and drops the current object, if any.
    virtual void close();
    virtual void error() {}

    // The current name; "default" when none was set.
    const char* getCurrentName();
    // A null name or "default" stands for the current name.
    void setCurrentName(const char* name);
    void needObject(const char* name);

    SculptFormat& getFormat() { return m_format; }
    void setWidth(int w) { m_width = w; }
    void setHeight(int h) { m_height = h; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    const std::vector<float>& getVertices() const { return m_vertices; }
    const std::vector<float>& getNormals() const { return m_normals; }
    const std::vector<float>& getTextureCoords() const { return m_textureCoords; }
    int getVertexCount() const { return int(m_vertices.size() / 3); }
    int getNormalCount() const { return int(m_normals.size() / 3); }
    int getTextureCoordCount() const { return int(m_textureCoords.size() / 3); }
    // Room for the vertices and faces of a map, known before they come.
    void reserve(std::size_t vertices, std::size_t faces, std::size_t corners);

private:
    SculptFormat& m_format;
    int m_width = 0;
    int m_height = 0;
    std::vector<float> m_vertices;
    std::vector<float> m_weights;
    std::vector<float> m_normals;
    std::vector<float> m_textureCoords;
    std::vector<std::string> m_names;
    std::unique_ptr<SculptObject> m_current;
};
