// Materials, textures, images and domains (numbered items and the legacy
// inline family), selections, measures and grid textures.
#include "Ilvo7Parser.h"

#include "Ilvo7Tags.h"

namespace T = Ilvo7Tag;

// The field readers here share one pattern: take the values in record order, then ask fieldsOk()
// once, so a record that fails part-way makes no callback at all.
void Ilvo7Parser::readMatId()
{
    const int id = fInt();
    if (fieldsOk())
        m_target->materialId(id);
}

// Reads what follows the id and the name in all three material item layouts, so the caller must
// have taken those two first. Nothing is checked here; the caller's fieldsOk() has to pass before
// the returned values are used.
Ilvo7Parser::MatItemFields Ilvo7Parser::readMatItemFields()
{
    MatItemFields m;
    fFloats(m.diffuse, 4);
    fFloats(m.ambient, 4);
    fFloats(m.specular, 4);
    m.shininess = fFloat();
    m.transparency = fFloat();
    m.textures = fIntArray();
    return m;
}

void Ilvo7Parser::readMatItem()
{
    const int id = fInt();
    const KString name = fNameUnicode();
    const MatItemFields m = readMatItemFields();
    if (fieldsOk())
        m_target->materialItemUnicode(id, name.c_str(), m.diffuse, m.ambient, m.specular, m.shininess,
                                      m.transparency, m.textures.n, m.textures.get());
}

// Differs from readMatItem() only in the name reader. Both end in the same callback, so the target
// cannot tell which layout the item came from.
void Ilvo7Parser::readMatItemUOld()
{
    const int id = fInt();
    const KString name = fNameUnicodeOld();
    const MatItemFields m = readMatItemFields();
    if (fieldsOk())
        m_target->materialItemUnicode(id, name.c_str(), m.diffuse, m.ambient, m.specular, m.shininess,
                                      m.transparency, m.textures.n, m.textures.get());
}

// The narrow name goes to a callback of its own; the fields after it are the same as in the
// Unicode layouts.
void Ilvo7Parser::readMatItemAscii()
{
    const int id = fInt();
    const std::string name = fName();
    const MatItemFields m = readMatItemFields();
    if (fieldsOk())
        m_target->materialItem(id, name.c_str(), m.diffuse, m.ambient, m.specular, m.shininess, m.transparency,
                               m.textures.n, m.textures.get());
}

// The three generations differ by their trailing flags: 3, 2 or none.
void Ilvo7Parser::readTexItemFamily(int flags)
{
    int i[4];
    fInts(i, 4);
    float m[16], v[4];
    fFloats(m, 16);
    fFloats(v, 4);
    const int image = fInt();
    // Flags that a layout lacks keep these defaults. With flags = 2 the third stays true; with
    // flags = 0 the target gets false, false, true. The array has three entries, so flags must not
    // exceed 3.
    bool f[3] = {false, false, true};
    for (int k = 0; k < flags; ++k)
        f[k] = fFlagNZ();
    if (fieldsOk())
        m_target->textureItem(i[0], i[1], i[2], i[3], m, v, image, f[0], f[1], f[2]);
}

void Ilvo7Parser::readTexItem()
{
    readTexItemFamily(3);
}

void Ilvo7Parser::readTexItemOLD2()
{
    readTexItemFamily(2);
}

void Ilvo7Parser::readTexItemOLD()
{
    readTexItemFamily(0);
}

void Ilvo7Parser::readImageFileItem()
{
    const int id = fInt();
    const KString name = fNameUnicode();
    if (fieldsOk())
        m_target->imageFileItemUnicode(id, name.c_str());
}

void Ilvo7Parser::readImageFileItemUOld()
{
    const int id = fInt();
    const KString name = fNameUnicodeOld();
    if (fieldsOk())
        m_target->imageFileItemUnicode(id, name.c_str());
}

void Ilvo7Parser::readImageFileItemAscii()
{
    const int id = fInt();
    const std::string name = fName();
    if (fieldsOk())
        m_target->imageFileItem(id, name.c_str());
}

void Ilvo7Parser::readImageBitmapItem()
{
    int i[4];
    fInts(i, 4);
    const ByteArray bytes = fBytes();
    if (fieldsOk())
        m_target->imageBitmapItem(i[0], i[1], i[2], i[3], bytes.n, bytes.get());
}

// Bitmaps are not read back: binary skips the record by its size; clear
// text has to read past its fields.
void Ilvo7Parser::readImageBitmapDropped()
{
    if (!m_clearText)
        return;
    // The same four ints and byte block that readImageBitmapItem() takes. The two must stay in
    // step, or clear text would go on from the middle of the record. Nothing is delivered, so
    // fieldsOk() is not asked.
    int i[4];
    fInts(i, 4);
    fBytes();
}

void Ilvo7Parser::readMaterialDomain()
{
    const int a = fInt();
    const int b = fInt();
    const KString name = fNameUnicode();
    if (fieldsOk())
        m_target->materialDomainUnicode(a, b, name.c_str());
}

void Ilvo7Parser::readMaterialDomainUOld()
{
    const int a = fInt();
    const int b = fInt();
    const KString name = fNameUnicodeOld();
    if (fieldsOk())
        m_target->materialDomainUnicode(a, b, name.c_str());
}

void Ilvo7Parser::readMaterialDomainAscii()
{
    const int a = fInt();
    const int b = fInt();
    const std::string name = fName();
    if (fieldsOk())
        m_target->materialDomain(a, b, name.c_str());
}

// Legacy inline materials ------------------------------------------------------

void Ilvo7Parser::readMaterialName()
{
    const std::string name = fName();
    // An empty name is dropped without a callback, even when the record itself was read without
    // trouble.
    if (fieldsOk() && !name.empty())
        m_target->materialName(name.c_str());
}

// "MATTEXTU" holds every value; "MATTEXT " stops after three of the six
// floats and one int, "MATERIAL" after the three floats; the rest are zero.
void Ilvo7Parser::readMaterialFamily(int form)
{
    const std::string name = fName();
    // Only g is zero-filled, because it is the one array that some forms fill in part. The others
    // are read in full whatever the form.
    float c1[3], c2[3], c3[3], f[4], v1[3], v2[3], v3[3], g[6] = {};
    fFloats(c1, 3);
    const float f1 = fFloat();
    fFloats(c2, 3);
    const float f2 = fFloat();
    fFloats(c3, 3);
    fFloats(f, 4);
    const int i1 = fInt();
    fFloats(v1, 3);
    fFloats(v2, 3);
    fFloats(v3, 3);
    const int i2 = fInt();
    // These keep their zeros in the forms that do not store them: i3 and f7 in forms 1 and 2, i4
    // in form 2.
    int i3 = 0, i4 = 0;
    float f7 = 0.0f;
    // After i2, form 0 reads six floats, an int, a float and an int; form 1 reads three floats and
    // an int; form 2 reads three floats. The single int of form 1 belongs in i4, the last argument
    // of the callback, and not in i3.
    if (form == 0) {
        fFloats(g, 6);
        i3 = fInt();
        f7 = fFloat();
        i4 = fInt();
    } else {
        fFloats(g, 3);
        if (form == 1)
            i4 = fInt();
    }
    if (fieldsOk())
        m_target->material(name.c_str(), c1, f1, c2, f2, c3, f[0], f[1], f[2], f[3], i1, v1, v2, v3, i2, g[0], g[1],
                           g[2], g[3], g[4], g[5], i3, f7, i4);
}

void Ilvo7Parser::readMaterial()
{
    readMaterialFamily(0);
}

void Ilvo7Parser::readMaterialOld2()
{
    readMaterialFamily(1);
}

void Ilvo7Parser::readMaterialOld()
{
    readMaterialFamily(2);
}

void Ilvo7Parser::readTexture()
{
    const std::string name = fName();
    int ints[3]; // kind, value1, value2
    fInts(ints, 3);
    const float value3 = fFloat();
    const int value4 = fInt();
    const float value5 = fFloat();
    if (fieldsOk())
        m_target->texture(name.c_str(), ints[0], ints[1], ints[2], value3, value4, value5);
}

// The ints and floats are interleaved in the record, so the reads cannot be regrouped by type
// without shifting every later field.
void Ilvo7Parser::readMapping()
{
    const std::string name = fName();
    const int i1 = fInt();
    float a[3], b[3], c[3], d[3], e[2], f[2];
    fFloats(a, 3);
    fFloats(b, 3);
    fFloats(c, 3);
    fFloats(d, 3);
    const int i2 = fInt();
    fFloats(e, 2);
    fFloats(f, 2);
    const float f1 = fFloat();
    const int i3 = fInt();
    const float f2 = fFloat();
    const float f3 = fFloat();
    if (fieldsOk())
        m_target->mapping(name.c_str(), i1, a, b, c, d, i2, e, f, f1, i3, f2, f3);
}

void Ilvo7Parser::readTextureAlgo2D()
{
    const std::string name = fName();
    const int kind = fInt();
    float values[5];
    fFloats(values, 5);
    if (fieldsOk())
        m_target->textureAlgo2D(name.c_str(), kind, values[0], values[1], values[2], values[3], values[4]);
}

void Ilvo7Parser::readTextureAlgo3D()
{
    const std::string name = fName();
    const int i = fInt();
    float f[5], a[3], b[3], c[3];
    fFloats(f, 5);
    fFloats(a, 3);
    fFloats(b, 3);
    fFloats(c, 3);
    if (fieldsOk())
        m_target->textureAlgo3D(name.c_str(), i, f[0], f[1], f[2], f[3], f[4], a, b, c);
}

void Ilvo7Parser::readColormap()
{
    const std::string name = fName();
    const std::int64_t n = fCount();
    // An entry: a colour (3 floats), an int and two floats.
    if (!elementsFit(n, 24))
        return;
    // The cast comes after elementsFit() has accepted n, since a negative n would become a huge
    // unsigned size. At 24 bytes an entry (12 + 4 + 8), a count of 10 stands for 240 bytes. A
    // refused count allocates nothing and makes no callback.
    const std::size_t count = static_cast<std::size_t>(n);
    std::vector<float> colours(3 * count), v1(count), v2(count);
    std::vector<int> ints(count);
    // Testing m_stop in each round keeps a large count from running on after the parser has
    // stopped.
    for (std::int64_t k = 0; k < n && !m_stop; ++k) {
        // Colours are packed without gaps: entry k fills elements 3k to 3k + 2, so entry 2 fills
        // 6, 7 and 8.
        fFloats(colours.data() + 3 * k, 3);
        ints[std::size_t(k)] = fInt();
        v1[std::size_t(k)] = fFloat();
        v2[std::size_t(k)] = fFloat();
    }
    // For n = 0 the target gets null pointers, because data() of an empty vector may or may not be
    // null.
    if (fieldsOk())
        m_target->textureAlgoColormap(name.c_str(), int(n), n ? colours.data() : nullptr, n ? ints.data() : nullptr,
                                      n ? v1.data() : nullptr, n ? v2.data() : nullptr);
}

void Ilvo7Parser::readTextureImage()
{
    const std::string materialName = fName();
    const std::string imageName = fName();
    const std::string imagePath = fName();
    if (fieldsOk())
        m_target->textureImage(materialName.c_str(), imageName.c_str(), imagePath.c_str());
}

// Selections, measures, grid textures ------------------------------------------

void Ilvo7Parser::readSubSelection()
{
    // Only opens the selection. Unlike readGroup(), it does not read the nested records itself;
    // the closing callback comes from readEndSubSelection().
    const int level = fInt();
    if (fieldsOk())
        m_target->beginSubSelection(level);
}

void Ilvo7Parser::readEndSubSelection()
{
    // No field is read, so there is nothing for fieldsOk() to guard.
    m_target->endSubSelection();
}

void Ilvo7Parser::readMemoSelectEntry()
{
    const int slot = fInt();
    const std::string name = fName();
    const int kind = fInt();
    if (fieldsOk())
        m_target->beginMemoSelectEntry(slot, name.c_str(), kind);
}

void Ilvo7Parser::readEndMemoSelectEntry()
{
    m_target->endMemoSelectEntry();
}

// Selections are not read back: binary skips the record by its size; clear
// text reads past its path and its three flag arrays.
void Ilvo7Parser::readSelection()
{
    if (!m_clearText)
        return;
    fIntArray();
    fBytes();
    fBytes();
    fBytes();
}

// The layout is chosen before any field is read, because the two part right after the leading type
// and mode: the new one goes on with two axis vectors, the old one with the node paths.
void Ilvo7Parser::readMeasureAny()
{
    // Only the size tells the old layout; clear text has none.
    if (!m_clearText && m_recSize == Ilvo7Tag::kOldMeasureSize)
        readMeasureOLD();
    else
        readMeasure();
}

// The three node paths a measure refers to, each a path of child indices and
// the index of a point on that node.
struct Ilvo7Parser::MeasureNodes {
    IntArray path[3];
    int pointIndex[3] = {};
};

Ilvo7Parser::MeasureNodes Ilvo7Parser::readMeasureNodes()
{
    MeasureNodes m;
    // Path and point index alternate in the record: path 0, index 0, path 1, index 1 and so on.
    // Reading all the paths first would take an index for the start of the next path.
    for (int k = 0; k < 3; ++k) {
        m.path[k] = fIntArray();
        m.pointIndex[k] = fInt();
    }
    return m;
}

// The six values are stored in the order the callback takes them, so v is passed straight through;
// readMeasureOLD() has to reorder its own.
void Ilvo7Parser::readMeasure()
{
    const int type = fInt();
    const int mode = fInt();
    float axisX[3], axisY[3];
    fFloats(axisX, 3);
    fFloats(axisY, 3);
    const MeasureNodes m = readMeasureNodes();
    // angle, distance, perimeter, area, volume, size
    float v[6], freePoint[3], freePoint2[3];
    fFloats(v, 6);
    fFloats(freePoint, 3);
    fFloats(freePoint2, 3);
    if (fieldsOk())
        m_target->measure(type, mode, axisX, axisY, m.path[0].n, m.path[0].get(), m.pointIndex[0], m.path[1].n,
                          m.path[1].get(), m.pointIndex[1], m.path[2].n, m.path[2].get(), m.pointIndex[2], v[0],
                          v[1], v[2], v[3], v[4], v[5], freePoint, freePoint2);
}

void Ilvo7Parser::readMeasureOLD()
{
    const int type = fInt();
    const int mode = fInt();
    const MeasureNodes m = readMeasureNodes();
    // The old layout stores the distance, the perimeter and the area before
    // the angle.
    float g[6], freePoint[3], freePoint2[3];
    // Stored values 5, 12, 9, 30, 0, 0 (distance 5, perimeter 12, area 9, angle 30) reach the
    // callback as 30, 5, 12, 9, 0, 0, which is the angle-first order of readMeasure().
    fFloats(g, 6);
    fFloats(freePoint, 3);
    fFloats(freePoint2, 3);
    // The old layout has no axis vectors, so the unit X and Y axes stand in for them.
    const float axisX[3] = {1.0f, 0.0f, 0.0f};
    const float axisY[3] = {0.0f, 1.0f, 0.0f};
    if (fieldsOk())
        m_target->measure(type, mode, axisX, axisY, m.path[0].n, m.path[0].get(), m.pointIndex[0], m.path[1].n,
                          m.path[1].get(), m.pointIndex[1], m.path[2].n, m.path[2].get(), m.pointIndex[2], g[3],
                          g[0], g[1], g[2], g[4], g[5], freePoint, freePoint2);
}

void Ilvo7Parser::readGridTextures()
{
    const bool on = fFlag();
    int f[3];
    fInts(f, 3);
    // Only the value 1 counts as visible; 0, 2 or -1 all give false.
    const bool visible[3] = {f[0] == 1, f[1] == 1, f[2] == 1};
    // A braced list is evaluated from left to right, so the three names are taken in file order.
    // Arguments of a function call would not have that guarantee.
    const std::string names[3] = {fName(), fName(), fName()};
    if (fieldsOk())
        m_target->gridTextures(on, visible, names);
}
