// Scene-structure records: file information, layers, groups, shapes,
// instances, control primitives, node attributes, cameras, view, build
// diagnostics, and the clear-text switch.
#include "Ilvo7Parser.h"

#include "Ilvo7Tags.h"

namespace T = Ilvo7Tag;

// Each name is read into a local of its own because the order in which call arguments are
// evaluated is not fixed; three fName() calls inside the info() call could swap the strings.
void Ilvo7Parser::readInfo()
{
    const std::string fileInfo1 = fName();
    const std::string fileInfo2 = fName();
    const std::string fileInfo3 = fName();
    if (fieldsOk())
        m_target->info(fileInfo1.c_str(), fileInfo2.c_str(), fileInfo3.c_str());
}

void Ilvo7Parser::readLayerInfo()
{
    const KString name = fNameUnicode();
    const bool visible = fFlag();
    const bool locked = fFlag();
    if (fieldsOk())
        m_target->layerUnicode(name, visible, locked);
}

// Ends in the same callback as readLayerInfo(); only the way the name is read differs.
void Ilvo7Parser::readLayerInfoUOld()
{
    const KString name = fNameUnicodeOld();
    const bool visible = fFlag();
    const bool locked = fFlag();
    if (fieldsOk())
        m_target->layerUnicode(name, visible, locked);
}

void Ilvo7Parser::readLayerInfoAscii()
{
    const std::string name = fName();
    const bool visible = fFlag();
    const bool locked = fFlag();
    if (fieldsOk())
        m_target->layer(name.c_str(), visible, locked);
}

// Containers: the begin callback, the nested records, the end callback, which
// is called however the nested records end.

void Ilvo7Parser::readGroup()
{
    const KString name = fNameUnicode();
    const int count = fInt();
    // Leaving before the begin callback keeps the pairs whole: a group that was never begun is
    // never ended either.
    if (!fieldsOk())
        return;
    // The count is only handed to the target. readNested() is given the end tag and not the count,
    // so a wrong count does not change how many records are read here.
    m_target->beginGroupUnicode(count, name.c_str());
    readNested(T::kEndGroup);
    m_target->endGroup();
}

void Ilvo7Parser::readGroupUOld()
{
    const KString name = fNameUnicodeOld();
    const int count = fInt();
    if (!fieldsOk())
        return;
    m_target->beginGroupUnicode(count, name.c_str());
    readNested(T::kEndGroup);
    m_target->endGroup();
}

void Ilvo7Parser::readGroupAscii()
{
    const std::string name = fName();
    const int count = fInt();
    if (!fieldsOk())
        return;
    m_target->beginGroup(count, name.c_str());
    readNested(T::kEndGroup);
    m_target->endGroup();
}

void Ilvo7Parser::readShape()
{
    const KString name = fNameUnicode();
    if (!fieldsOk())
        return;
    // Always opened visible; a hidden shape carries an "INVIS   " record.
    m_target->beginShapeUnicode(true, name.c_str());
    readNested(T::kEndShape);
    m_target->endShape();
}

void Ilvo7Parser::readShapeUOld()
{
    const KString name = fNameUnicodeOld();
    if (!fieldsOk())
        return;
    // As in readShape(), visible is only the starting state; readInvisible() can change it while
    // the nested records are read.
    m_target->beginShapeUnicode(true, name.c_str());
    readNested(T::kEndShape);
    m_target->endShape();
}

void Ilvo7Parser::readShapeAscii()
{
    const std::string name = fName();
    if (!fieldsOk())
        return;
    m_target->beginShape(true, name.c_str());
    readNested(T::kEndShape);
    m_target->endShape();
}

void Ilvo7Parser::readInstance()
{
    const KString name = fNameUnicode();
    if (!fieldsOk())
        return;
    m_target->beginInstanceUnicode(name.c_str());
    readNested(T::kEndInst);
    m_target->endInstance();
}

void Ilvo7Parser::readInstanceUOld()
{
    const KString name = fNameUnicodeOld();
    if (!fieldsOk())
        return;
    m_target->beginInstanceUnicode(name.c_str());
    readNested(T::kEndInst);
    m_target->endInstance();
}

void Ilvo7Parser::readInstanceAscii()
{
    const std::string name = fName();
    if (!fieldsOk())
        return;
    m_target->beginInstance(name.c_str());
    readNested(T::kEndInst);
    m_target->endInstance();
}

// Exactly count records nested in the record, then "ENDCTRL " after it.
void Ilvo7Parser::readCtrl()
{
    const std::int64_t count = fCount();
    if (!fieldsOk())
        return;
    // Kept in a local because reading the nested records can move m_recEnd; it is put back before
    // the rest of this record is skipped.
    const std::int64_t end = m_recEnd;
    // The count only bounds the loop.
    m_target->beginControlPrimitives(0);
    if (enterNested()) {
        // In binary the limit is drawn in to the end of this record, so that nested reads stay
        // inside it. Clear text keeps the limit it had.
        const std::int64_t saved = m_limit;
        if (!m_clearText)
            m_limit = end;
        // Runs at most count times: with count = 2 a third record is not read here. A true result
        // from readNode() or a set m_stop ends the loop sooner.
        for (std::int64_t i = 0; i < count && !m_stop; ++i)
            if (readNode(T::kEof))
                break;
        // The old limit has to be back before "ENDCTRL " is read, as that tag lies behind the end
        // of this record.
        m_limit = saved;
    }
    leaveNested();
    if (!m_stop && !m_clearText) {
        // The order matters: restore the record's end, skip whatever the loop left unread, and
        // only then look for the end tag.
        m_recEnd = end;
        skipToRecordEnd();
        expectEnd(T::kEndCtrl);
    }
    // Outside the conditions above, so that beginControlPrimitives() gets its counterpart even
    // after the parser has stopped.
    m_target->endControlPrimitives();
}

void Ilvo7Parser::readInstanceIndex()
{
    const int i = fInt();
    if (fieldsOk())
        m_target->instanceIndex(i);
}

void Ilvo7Parser::readTransform()
{
    // The 16 values are passed on as one block in file order; no transposing is done here.
    float m[16];
    fFloats(m, 16);
    if (fieldsOk())
        m_target->setTransform(m);
}

void Ilvo7Parser::readInvisible()
{
    // The record carries no value; its presence alone hides the object. There is no record here
    // that turns visibility back on.
    m_target->setVisibility(false);
}

void Ilvo7Parser::readLocked()
{
    m_target->setLocked(true);
}

// Binary up to here, clear text from the next record on.
void Ilvo7Parser::readClearText()
{
    // The rest of this record is still binary and must be skipped before the mode changes, since
    // skipping and field reading depend on the mode.
    skipToRecordEnd();
    setClearText(true);
    m_atLineStart = false;
}

void Ilvo7Parser::readLayer()
{
    const int n = fInt();
    if (fieldsOk())
        m_target->setLayer(n);
}

void Ilvo7Parser::readLinkID()
{
    const int id = fInt();
    if (fieldsOk())
        m_target->linkID(id);
}

// The scale sits between the up vector and the perspective flag. A wrong withScale would therefore
// spoil the flag as well, by reading it from the wrong place.
Ilvo7Parser::CameraFields Ilvo7Parser::readCameraFields(bool withScale)
{
    CameraFields c;
    c.current = fFlag();
    fFloats(c.position, 3);
    fFloats(c.target, 3);
    fFloats(c.up, 3);
    c.scale = withScale ? fFloat() : 0.0f;
    c.perspective = fFlag();
    return c;
}

void Ilvo7Parser::readCamera()
{
    const KString name = fNameUnicode();
    const CameraFields c = readCameraFields(true);
    if (fieldsOk())
        m_target->cameraUnicode(name.c_str(), c.current, c.position, c.target, c.up, c.scale, c.perspective);
}

void Ilvo7Parser::readCameraUOld()
{
    const KString name = fNameUnicodeOld();
    const CameraFields c = readCameraFields(true);
    if (fieldsOk())
        m_target->cameraUnicode(name.c_str(), c.current, c.position, c.target, c.up, c.scale, c.perspective);
}

void Ilvo7Parser::readCameraAscii()
{
    const std::string name = fName();
    const CameraFields c = readCameraFields(true);
    if (fieldsOk())
        m_target->camera(name.c_str(), c.current, c.position, c.target, c.up, c.scale, c.perspective);
}

// The layout without a scale. The target gets 0 for it, through the same callback as
// readCameraAscii().
void Ilvo7Parser::readCameraOld()
{
    const std::string name = fName();
    const CameraFields c = readCameraFields(false);
    if (fieldsOk())
        m_target->camera(name.c_str(), c.current, c.position, c.target, c.up, 0.0f, c.perspective);
}

void Ilvo7Parser::readView()
{
    float position[3], target[3], up[3];
    fFloats(position, 3);
    fFloats(target, 3);
    fFloats(up, 3);
    const float scale = fFloat();
    const bool perspective = fFlag();
    if (fieldsOk())
        m_target->view(position, target, up, scale, perspective);
}

// Same fields as readView() but for the scale, which is passed as 0.
void Ilvo7Parser::readViewOld()
{
    float position[3], target[3], up[3];
    fFloats(position, 3);
    fFloats(target, 3);
    fFloats(up, 3);
    const bool perspective = fFlag();
    if (fieldsOk())
        m_target->view(position, target, up, 0.0f, perspective);
}

void Ilvo7Parser::readBuildErrors()
{
    const int n = fInt();
    if (fieldsOk())
        m_target->setNumBuildErrors(n);
}

void Ilvo7Parser::readBuildWarnings()
{
    const int n = fInt();
    if (fieldsOk())
        m_target->setNumBuildWarnings(n);
}
