// Construction-history records, text, evaluated-geometry blocks, shape types
// and parameter lists.
#include "Ilvo7Parser.h"

#include "Ilvo7Tags.h"

#include <type_traits>

namespace T = Ilvo7Tag;

void Ilvo7Parser::readArcCSA()
{
    // Two ints and ten floats, 48 bytes in binary. The three triples are read as separate groups
    // because in clear text each may have its own braces.
    const int firstArc = fInt();
    const int secondArc = fInt();
    float point0[3], point1[3], normal[3];
    fFloats(point0, 3);
    fFloats(point1, 3);
    fFloats(normal, 3);
    const float arcAngle = fFloat();
    if (fieldsOk())
        m_target->arcCSA(firstArc, secondArc, point0, point1, normal, arcAngle);
}

void Ilvo7Parser::readArcCSAOld()
{
    const int firstArc = fInt();
    const int secondArc = fInt();
    float point0[3], point1[3];
    fFloats(point0, 3);
    fFloats(point1, 3);
    const float arcAngle = fFloat();
    // The older layout stores no normal, so the arc is given the z axis. Its angle directly
    // follows the second point; reading a normal there would take the angle as its first
    // component.
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    if (fieldsOk())
        m_target->arcCSA(firstArc, secondArc, point0, point1, normal, arcAngle);
}

void Ilvo7Parser::readArcSEI()
{
    const int firstArc = fInt();
    const int secondArc = fInt();
    // A record that ends after the second point leaves point2 at zero; running out of fields does
    // not by itself fail the read.
    float point0[3], point1[3], point2[3];
    fFloats(point0, 3);
    fFloats(point1, 3);
    fFloats(point2, 3);
    if (fieldsOk())
        m_target->arcSEI(firstArc, secondArc, point0, point1, point2);
}

void Ilvo7Parser::readArcSET()
{
    const int firstArc = fInt();
    const int secondArc = fInt();
    // Laid out exactly like readArcSEI, but the last triple goes out as a tangent, so the two
    // records need different callbacks.
    float point0[3], point1[3], tangent[3];
    fFloats(point0, 3);
    fFloats(point1, 3);
    fFloats(tangent, 3);
    if (fieldsOk())
        m_target->arcSET(firstArc, secondArc, point0, point1, tangent);
}

void Ilvo7Parser::readBend()
{
    // The flags are raw bytes with a count in front, so their length comes from the count and not
    // from the end of a line, even in clear text.
    const ByteArray flags = fBytes();
    const int plane = fInt();
    if (fieldsOk())
        m_target->bend(flags.n, flags.get(), plane);
}

void Ilvo7Parser::readBendOld()
{
    const ByteArray flags = fBytes();
    // This layout ends after the flags; the plane is passed as 1.
    if (fieldsOk())
        m_target->bend(flags.n, flags.get(), 1);
}

void Ilvo7Parser::readBoolOps()
{
    const int op = fInt();
    if (fieldsOk())
        m_target->boolOps(op);
}

void Ilvo7Parser::readBump()
{
    const float low = fFloat();
    const float high = fFloat();
    // The coefficients carry their own count; with a count of 0 the pointer is null and the
    // callback still runs.
    const FloatArray coefficients = fFloatArray();
    if (fieldsOk())
        m_target->bump(low, high, coefficients.n, coefficients.get());
}

void Ilvo7Parser::readCircle()
{
    const float radius = fFloat();
    const bool flag = fFlag();
    const int setting = fInt();
    if (fieldsOk())
        m_target->circle(radius, flag, setting);
}

void Ilvo7Parser::readCone()
{
    float point[3], values[3];
    fFloats(point, 3);
    // Two groups of three and not one of six: a group takes one pair of braces, so a closing brace
    // after the third value would land in the middle of a longer read.
    fFloats(values, 3);
    int settings[2];
    fInts(settings, 2);
    if (fieldsOk())
        m_target->cone(point, values[0], values[1], values[2], settings[0], settings[1]);
}

void Ilvo7Parser::readDoubleSweep()
{
    const bool upFilled = fFlag();
    const bool downFilled = fFlag();
    const bool staticBase = fFlag();
    if (fieldsOk())
        m_target->doubleSweep(upFilled, downFilled, staticBase);
}

void Ilvo7Parser::readDoubleSweepOld()
{
    const bool upFilled = fFlag();
    const bool downFilled = fFlag();
    // The third flag is absent from this layout and passed as false, which lets both versions
    // share one callback.
    if (fieldsOk())
        m_target->doubleSweep(upFilled, downFilled, false);
}

void Ilvo7Parser::readExtrCurve()
{
    const bool flag1 = fFlag();
    const bool flag2 = fFlag();
    if (fieldsOk())
        m_target->extrude(flag1, flag2);
}

void Ilvo7Parser::readGordon()
{
    // Both curve counts form one group, which clear text may brace as a whole.
    int numCurves[2];
    fInts(numCurves, 2);
    if (fieldsOk())
        m_target->gordon(numCurves[0], numCurves[1]);
}

void Ilvo7Parser::readMakeManifold()
{
    const int numChildren = fInt();
    if (fieldsOk())
        m_target->makeManifold(numChildren);
}

void Ilvo7Parser::readNFFD()
{
    const int type = fInt();
    // Three values each, one group after the other: all the degrees come first, then all the
    // ranges.
    int degrees[3], ranges[3];
    fInts(degrees, 3);
    fInts(ranges, 3);
    if (fieldsOk())
        m_target->nffd(type, degrees, ranges);
}

void Ilvo7Parser::readNsided()
{
    const int numCurves = fInt();
    if (fieldsOk())
        m_target->nSided(numCurves);
}

void Ilvo7Parser::readRuled()
{
    const bool upFilled = fFlag();
    const bool downFilled = fFlag();
    const bool closure = fFlag();
    const int degree = fInt();
    const IntArray refPoints = fIntArray();
    // Further settings, not used; a writer may leave them out.
    fIntArray();
    // An array left out ends up empty and not as an error: its count reads as 0, and an array of 0
    // elements needs no bytes.
    fIntArray();
    fIntArray();
    fFloatArray();
    float unused[2];
    // Read to the end of the layout although nothing uses them.
    fFloats(unused, 2);
    if (fieldsOk())
        m_target->ruled(upFilled, downFilled, closure, degree, refPoints.n, refPoints.get());
}

void Ilvo7Parser::readRuledOld2()
{
    const bool upFilled = fFlag();
    const bool downFilled = fFlag();
    const bool closure = fFlag();
    const int degree = fInt();
    // The last field of this layout; apart from the settings readRuled goes on to skip, the two
    // records are the same.
    const IntArray refPoints = fIntArray();
    if (fieldsOk())
        m_target->ruled(upFilled, downFilled, closure, degree, refPoints.n, refPoints.get());
}

void Ilvo7Parser::readRuledOld()
{
    const bool upFilled = fFlag();
    const bool downFilled = fFlag();
    // The missing fields get fixed values: not closed, degree 1 and no reference points.
    if (fieldsOk())
        m_target->ruled(upFilled, downFilled, false, 1, 0, nullptr);
}

void Ilvo7Parser::readSoften()
{
    const int mode = fInt();
    const int level = fInt();
    const bool freeze = fFlag();
    const float coefficient = fFloat();
    if (fieldsOk())
        m_target->soften(mode, level, freeze, coefficient);
}

void Ilvo7Parser::readSpherize()
{
    const float coefficient = fFloat();
    if (fieldsOk())
        m_target->spherize(coefficient);
}

void Ilvo7Parser::readSweepCurve()
{
    const int setting = fInt();
    // The flags sit between the setting and the values, so they must be read before the count of
    // the array.
    const bool flag1 = fFlag();
    const bool flag2 = fFlag();
    const FloatArray values = fFloatArray();
    if (fieldsOk())
        m_target->sweep(setting, flag1, flag2, values.n, values.get());
}

void Ilvo7Parser::readThick()
{
    const int type = fInt();
    const float thickness = fFloat();
    const int plane = fInt();
    const int numPoints = fInt();
    if (fieldsOk())
        m_target->thick(type, thickness, plane, numPoints);
}

void Ilvo7Parser::readWrap()
{
    // Four groups of different lengths. Each is read whole and then spread over the callback's
    // single arguments, so the group order here and the argument order below have to change
    // together.
    float interval[4], origin[3], sizes[3]; // sizes: radius, height, altitude
    fFloats(interval, 4);
    fFloats(origin, 3);
    fFloats(sizes, 3);
    int planeAndMode[2];
    fInts(planeAndMode, 2);
    if (fieldsOk())
        m_target->wrap(interval[0], interval[1], interval[2], interval[3], origin, sizes[0], sizes[1], sizes[2],
                       planeAndMode[0], planeAndMode[1]);
}

void Ilvo7Parser::readSmoothCurve()
{
    const int kind = fInt();
    const int range = fInt();
    // Float arrays and byte arrays alternate. The floats stay in the parser's slots and the bytes
    // in these locals, so all four are still valid when the callback runs. Each has its own count,
    // passed on beside it.
    const FloatArray alphas = fFloatArray();
    const ByteArray pointFlags = fBytes();
    const FloatArray betas = fFloatArray();
    const ByteArray edgeFlags = fBytes();
    if (fieldsOk())
        m_target->smoothCurve(kind, range, alphas.n, alphas.get(), pointFlags.n, pointFlags.get(), betas.n,
                              betas.get(), edgeFlags.n, edgeFlags.get());
}

void Ilvo7Parser::readSmoothSurf()
{
    const int kind = fInt();
    const int range = fInt();
    const FloatArray alphas = fFloatArray();
    const ByteArray pointFlags = fBytes();
    const FloatArray betas = fFloatArray();
    const ByteArray edgeFlags = fBytes();
    // The surface form adds a third pair, for faces, after the points and edges that the curve
    // form has too.
    const FloatArray gammas = fFloatArray();
    const ByteArray faceFlags = fBytes();
    if (fieldsOk())
        m_target->smoothSurface(kind, range, alphas.n, alphas.get(), pointFlags.n, pointFlags.get(), betas.n,
                                betas.get(), edgeFlags.n, edgeFlags.get(), gammas.n, gammas.get(), faceFlags.n,
                                faceFlags.get());
}

void Ilvo7Parser::readFilletSurf()
{
    // Unlike the smooth records this one has no kind in front; it starts at the range and ends
    // with an extra array of radii.
    const int range = fInt();
    const FloatArray alphas = fFloatArray();
    const ByteArray pointFlags = fBytes();
    const FloatArray betas = fFloatArray();
    const ByteArray edgeFlags = fBytes();
    const FloatArray gammas = fFloatArray();
    const ByteArray faceFlags = fBytes();
    const FloatArray radii = fFloatArray();
    if (fieldsOk())
        m_target->filletSurface(range, alphas.n, alphas.get(), pointFlags.n, pointFlags.get(), betas.n, betas.get(),
                                edgeFlags.n, edgeFlags.get(), gammas.n, gammas.get(), faceFlags.n, faceFlags.get(),
                                radii.n, radii.get());
}

// One layout serves three records that differ only in how the text and font names are stored. The
// caller passes the reader for those two; the alignment and bevel names always go through fName.
template <class Name>
void Ilvo7Parser::readTextFamily(Name&& readTextName)
{
    // Two statements, so the text is certain to be read before the font.
    const auto text = readTextName();
    const auto font = readTextName();
    const bool bold = fFlag();
    const bool italic = fFlag();
    const bool nurbs = fFlag();
    const std::string alignment = fName();
    const float scale = fFloat();
    const float depth = fFloat();
    const std::string bevel = fName();
    float origin[3];
    fFloats(origin, 3);
    const int tessellation = fInt();
    if (!fieldsOk())
        return;
    // The type the name reader returns picks the callback. The choice has to be made at compile
    // time, since the branch not taken would not compile for the other string type. decay_t drops
    // the const of the local, without which the comparison would never match.
    if constexpr (std::is_same_v<std::decay_t<decltype(text)>, KString>)
        m_target->textUnicode(text, font, bold, italic, nurbs, alignment, scale, depth, bevel, origin, tessellation);
    else
        m_target->text(text.c_str(), font.c_str(), bold, italic, nurbs, alignment, scale, depth, bevel, origin,
                       tessellation);
}

void Ilvo7Parser::readText()
{
    // The lambda is used only during this call, so capturing this is enough.
    readTextFamily([this] { return fNameUnicode(); });
}

void Ilvo7Parser::readTextUOld()
{
    readTextFamily([this] { return fNameUnicodeOld(); });
}

void Ilvo7Parser::readTextAscii()
{
    readTextFamily([this] { return fName(); });
}

// A refused block of evaluated geometry is jumped over by its size in
// binary; clear text has no size, so the block is read up to its end with
// every callback sent nowhere. endDGGeom closes the block either way.
void Ilvo7Parser::readBeginDGGeom()
{
    if (m_target->beginDGGeom()) {
        // The end of the block is reached inside this call, so the target gets its endDGGeom from
        // here, after everything in the block.
        readNested(T::kEndDGGeom);
        m_target->endDGGeom();
        return;
    }
    if (!m_clearText)
        return; // skipped by its size; its "ENDDGGEO" follows
    // The sink lives on the stack and m_target points to it only during the nested read. Every
    // callback made from here on goes to the sink until the pointer is put back.
    Ilvo7Format sink;
    Ilvo7Format* const saved = m_target;
    m_target = &sink;
    readNested(T::kEndDGGeom);
    // Restored before endDGGeom, so that the real target, which was asked to begin the block, is
    // also the one told of its end.
    m_target = saved;
    m_target->endDGGeom();
}

void Ilvo7Parser::readEndDGGeom()
{
    m_target->endDGGeom();
}

// Shape types and parameter lists --------------------------------------------

void Ilvo7Parser::readShapeType()
{
    const std::string name = fName();
    if (fieldsOk())
        m_target->shapeType(name.c_str());
}

void Ilvo7Parser::readBeginParam()
{
    // The count is read first but used last: the list's own fields lie between it and the entries.
    const std::int64_t n = fCount();
    const bool isList = fFlag();
    const std::string name = fName();
    const int properties = fInt();
    const std::string typeName = fName();
    if (!fieldsOk())
        return;
    // The two C strings point into locals that live until the entries have been read, so they stay
    // valid for the whole list.
    m_target->beginParamList(int(n), isList, name.c_str(), properties, typeName.c_str());
    readParamEntries(n, 2);
}

void Ilvo7Parser::readBeginParamOld2()
{
    const std::int64_t n = fCount();
    const bool isList = fFlag();
    const std::string name = fName();
    const int properties = fInt();
    if (!fieldsOk())
        return;
    // No type name is stored in this layout; a null pointer says so, where an empty stored name
    // would give an empty string.
    m_target->beginParamList(int(n), isList, name.c_str(), properties, nullptr);
    readParamEntries(n, 2);
}

void Ilvo7Parser::readBeginParamOld()
{
    const std::int64_t n = fCount();
    const bool isList = fFlag();
    if (!fieldsOk())
        return;
    // Only the count and the list flag are stored. The name is passed as empty, the properties as
    // 1 and the type name as null.
    m_target->beginParamList(int(n), isList, "", 1, nullptr);
    readParamEntries(n, 1);
}

void Ilvo7Parser::readEndParam()
{
    m_target->endParamList();
}

void Ilvo7Parser::readParamProperty()
{
    const int bits = fInt();
    if (fieldsOk())
        m_target->paramProperty(bits);
}

void Ilvo7Parser::readAngleParam()
{
    // The angle and four triples make 13 floats, 52 bytes in binary.
    const float angle = fFloat();
    float center[3], normal[3], start[3], end[3];
    fFloats(center, 3);
    fFloats(normal, 3);
    fFloats(start, 3);
    fFloats(end, 3);
    if (fieldsOk())
        m_target->paramAngle(angle, center, normal, start, end);
}

void Ilvo7Parser::readBoolParam()
{
    const bool value = fFlagNZ();
    if (fieldsOk())
        m_target->paramBool(value);
}

void Ilvo7Parser::readDistParam()
{
    const float distance = fFloat();
    float support[3], start[3], end[3];
    fFloats(support, 3);
    fFloats(start, 3);
    fFloats(end, 3);
    const int lockMode = fInt();
    if (fieldsOk())
        m_target->paramDistance(distance, support, start, end, lockMode);
}

void Ilvo7Parser::readSweepScaleParam()
{
    // Field for field the same layout as readDistParam; only the callback differs, so a change to
    // one layout does not carry over to the other.
    const float scale = fFloat();
    float support[3], start[3], end[3];
    fFloats(support, 3);
    fFloats(start, 3);
    fFloats(end, 3);
    const int lockMode = fInt();
    if (fieldsOk())
        m_target->paramSweepScale(scale, support, start, end, lockMode);
}

void Ilvo7Parser::readBeginEnumParam()
{
    const std::int64_t count = fCount();
    const int value = fInt();
    if (!fieldsOk())
        return;
    // The count's values and normally "PENDENUM".
    m_target->beginParamEnumList(int(count), value);
    // A count of 3 asks for 4 records. They are read after beginParamEnumList so that the target
    // knows the list before its values come.
    readFollowOn(count + 1);
}

void Ilvo7Parser::readEndEnumParam()
{
    m_target->endParamEnumList();
}

void Ilvo7Parser::readIntParam()
{
    const int value = fInt();
    if (fieldsOk())
        m_target->paramInt(value);
}

void Ilvo7Parser::readFloatParam()
{
    const float value = fFloat();
    if (fieldsOk())
        m_target->paramFloat(value);
}

void Ilvo7Parser::readStringParam()
{
    // The string's length is stored, so the text may contain blanks and line breaks in clear text
    // too. The pointer passed on is good only until this method returns.
    const std::string text = fName();
    if (fieldsOk())
        m_target->paramString(text.c_str());
}

void Ilvo7Parser::readPointParam()
{
    float point[3];
    fFloats(point, 3);
    if (fieldsOk())
        m_target->paramPoint(point);
}

void Ilvo7Parser::readVectParam()
{
    float vector[3], point1[3], point2[3], point3[3];
    fFloats(vector, 3);
    fFloats(point1, 3);
    fFloats(point2, 3);
    fFloats(point3, 3);
    // The mode is the one field the two older layouts lack; both pass 1 for it.
    const int mode = fInt();
    if (fieldsOk())
        m_target->paramVector(vector, point1, point2, point3, mode);
}

void Ilvo7Parser::readVectParamOld2()
{
    float vector[3], point1[3], point2[3], point3[3];
    fFloats(vector, 3);
    fFloats(point1, 3);
    fFloats(point2, 3);
    fFloats(point3, 3);
    if (fieldsOk())
        m_target->paramVector(vector, point1, point2, point3, 1);
}

void Ilvo7Parser::readVectParamOld()
{
    float vector[3], point1[3], point2[3];
    fFloats(vector, 3);
    fFloats(point1, 3);
    fFloats(point2, 3);
    // This layout also stops one point short, so the third is given as (1, 0, 0). Nine floats are
    // read, against twelve in readVectParamOld2.
    const float point3[3] = {1.0f, 0.0f, 0.0f};
    if (fieldsOk())
        m_target->paramVector(vector, point1, point2, point3, 1);
}

void Ilvo7Parser::readTangParam()
{
    // The same nine floats as readVectParamOld, but a tangent takes no third point or mode, so
    // nothing is filled in.
    float vector[3], point1[3], point2[3];
    fFloats(vector, 3);
    fFloats(point1, 3);
    fFloats(point2, 3);
    if (fieldsOk())
        m_target->paramTangent(vector, point1, point2);
}

void Ilvo7Parser::readFloatArrayParam()
{
    // Single floats, not braced in clear text.
    const std::int64_t n = fCount();
    // Checked before memory is reserved, so a count the record cannot hold never turns into a huge
    // allocation. In binary a count of 100 needs 400 bytes left in the record. When this returns
    // false the read has already stopped.
    if (!elementsFit(n, 4))
        return;
    PyxArray<float> values;
    values.reserve(std::size_t(n));
    // Each value is tested for on its own, so a line that ends early in clear text gives zeros for
    // the rest. The test of m_stop ends the loop as soon as the read has stopped, instead of
    // adding zeros up to the count.
    for (std::int64_t i = 0; i < n && !m_stop; ++i)
        values.add(fFloat());
    // A count of 0 passes the check above and reaches the target as an empty array.
    if (fieldsOk())
        m_target->paramFloatArray(values);
}
