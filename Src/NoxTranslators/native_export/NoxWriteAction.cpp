/*
 * Walks a scene graph and turns it into an ordered run of calls on a translator: version, info,
 * unit and layers first, then view, camera and materials, then the node tree, selections, measures
 * and grid textures, with the build counts last. The setters only store options, so they must run
 * before apply, which drives the export. applyOnGroup and applyOnNode recurse in step with m_path,
 * and the current link supplies transform, visibility, layer and material. The translator's
 * answers steer the walk: a refused call is followed by a plainer form, and a node met before is
 * offered as an instance.
 */
#include "NoxWriteAction.h"

#include "NoxTextBlocks.h"

#include "NoxMaterialExport.h"
#include "NoxNormalsAhead.h"
#include "NoxToGenericTranslator.h"

#include "NoxBrepShape.h"
#include "NoxDynamicShape.h"
#include "NoxMaterial.h"
#include "NoxNode.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"
#include "NoxShape.h"
#include "NoxTessDriver.h"

#include <optional>

K_DEFINE_TYPE(NoxWriteAction, NoxBaseClass, "WriteAction", nullptr)

namespace {

// Wide form first, the 8-bit form when it is refused.
bool offerGroup(NoxToGenericTranslator& t, int n, const KString& name)
{
    // The short circuit makes sure that a group accepted in the wide form is not opened a second
    // time. The converted name is a temporary that dies with this statement, so a translator that
    // needs it later has to copy it.
    return t.beginGroupUnicode(n, name.c_str()) || t.beginGroup(n, name.toAsciiPatch().c_str());
}

bool offerShape(NoxToGenericTranslator& t, bool visible, const KString& name)
{
    return t.beginShapeUnicode(visible, name.c_str()) || t.beginShape(visible, name.toAsciiPatch().c_str());
}

bool offerInstance(NoxToGenericTranslator& t, const KString& name)
{
    // False means that both forms were refused, and the caller then writes the node out again in
    // full.
    return t.beginInstanceUnicode(name.c_str()) || t.beginInstance(name.toAsciiPatch().c_str());
}

} // namespace

NoxWriteAction::NoxWriteAction() = default;
NoxWriteAction::~NoxWriteAction() = default;
NoxWriteAction::Threads::Threads() = default;
// Deliberately ignores its source, so a copy starts from default members and takes over no running
// state.
NoxWriteAction::Threads::Threads(const Threads&) {}
NoxWriteAction::Threads::~Threads() = default;

void NoxWriteAction::setExportMatrix(const MatAff4f& m)
{
    m_exportMatrix = m;
    m_currentMatrix = m;
    // The flag decides, not the matrix value: with an identity matrix set, a top-level node
    // without a transform of its own still gets a setTransform call.
    m_exportMatrixSet = true;
}

void NoxWriteAction::setFileInfo(std::string a, std::string b, std::string c)
{
    m_fileInfo[0] = std::move(a);
    m_fileInfo[1] = std::move(b);
    m_fileInfo[2] = std::move(c);
}

void NoxWriteAction::setGridTextures(bool flag, const bool flags[3], const KString names[3])
{
    // Records that the setter was called, so apply sends the grid record even when the grid is
    // switched off. Null arrays are accepted and become false flags and empty names.
    m_gridTexturesSet = true;
    m_gridFlag = flag;
    for (int i = 0; i < 3; ++i) {
        m_gridFlags[i] = flags ? flags[i] : false;
        m_gridNames[i] = names ? names[i].toAsciiPatch() : std::string();
    }
}

void NoxWriteAction::setExportFlags(bool, bool faceSetsWithUVs, bool exportDisplacement, bool faceSetsWithNormals,
                                    int level1, int level2, int level3, int mapSize, float value)
{
    m_faceSetsWithUVs = faceSetsWithUVs;
    m_exportDisplacement = exportDisplacement;
    m_faceSetsWithNormals = faceSetsWithNormals;
    m_displacementLevels[0] = level1;
    m_displacementLevels[1] = level2;
    m_displacementLevels[2] = level3;
    m_displacementMapSize = mapSize;
    m_displacementValue = value;
}

void NoxWriteAction::setView(const Vector3f& position, const Vector3f& target, const Vector3f& up, float scale,
                             bool perspective)
{
    m_viewPosition = position;
    m_viewTarget = target;
    m_viewUp = up;
    m_viewScale = scale;
    m_viewPerspective = perspective;
}

void NoxWriteAction::setCleanExportFlags(bool points, bool uvs, bool normals)
{
    m_cleanPoints = points;
    m_cleanUVs = uvs;
    m_cleanNormals = normals;
}

// Gives the number under which a node was first written, or -1 if it has not been. The root takes
// 0, so a first group gets 1 and the first shape in it 2.
int NoxWriteAction::writtenIndex(const NoxNode& node) const
{
    const auto it = m_written.find(&node);
    return it == m_written.end() ? -1 : it->second;
}

bool NoxWriteAction::apply(PyxString& path)
{
    // Reset before the early return, so a run that could not start reports no errors from the run
    // before.
    m_buildErrors = 0;
    m_buildWarnings = 0;
    if (!m_scene || !m_translator)
        return false;
    NoxToGenericTranslator& t = *m_translator;

    // Hidden lights are shown for the walk and hidden again at the end. Any new return below this
    // point has to hide them too, as the one for a missing root does.
    const bool lightsWereHidden = !m_scene->areLightsVisible();
    if (lightsWereHidden)
        m_scene->showLights();
    // A new export starts from local points; each setTransform answer
    // decides from there.
    m_pointsStayLocal = true;

    t.version(2, 5);
    t.info(m_fileInfo[0].c_str(), m_fileInfo[1].c_str(), m_fileInfo[2].c_str());
    t.setUnit(m_unit);
    selectLayersToWrite();
    writeLayers();

    NoxRootNode* root = m_scene->getRoot();
    if (!root) {
        if (lightsWereHidden)
            m_scene->hideLights();
        return false;
    }
    // The map is keyed by node address, so entries from an earlier export could match unrelated
    // nodes. It is emptied again after the walk for the same reason.
    m_written.clear();
    m_serializationTag = 0;
    m_path.init(root);

    // The total only scales the progress bar; it has no effect on what is written.
    int count = 0;
    for (int i = 0; i < root->getNumChildren(); ++i) {
        const NoxNode* child = root->getChild(i);
        if (kCast<const NoxShape>(child))
            ++count;
        else if (const auto* g = kCast<const NoxGroup>(child))
            countShapes(count, *g);
    }
    NoxProgressBarMgr::start(count, true);

    // Passing the address of x relies on the three components of a vector lying next to each other
    // in memory.
    t.view(&m_viewPosition.x, &m_viewTarget.x, &m_viewUp.x, m_viewScale, m_viewPerspective);
    applyOnCamera();
    // Materials go out before the tree because the nodes refer to them by id alone.
    applyOnMaterials(path);
    // Normals are the largest part of what an exchange writer's face set
    // needs besides its own arrays; they are worked out ahead while the
    // writer formats the shape before.
    std::optional<NoxNormalsAhead> normalsAhead;
    // The look-ahead is started only if its normals will be used: face sets must be taken, and
    // either UV face sets are in use or normals were asked for and are needed by the translator or
    // by convexifying. Asking for normals alone is not enough.
    if (!t.isNative() && t.faceSetsTaken &&
        (t.useFaceSetWithUVs || (m_faceSetsWithNormals && (t.faceSetNormalsUsed || m_convexify))))
        normalsAhead.emplace(NoxNormalsAhead::faceSetsUnder(*root));
    m_normalsAhead = normalsAhead ? &*normalsAhead : nullptr;
    applyOnGroup(*root, nullptr);
    // The member only borrows the object, so it is cleared before the object is destroyed.
    m_normalsAhead = nullptr;
    normalsAhead.reset();
    applyOnSelection(*root);
    applyOnMeasures();
    if (m_gridTexturesSet)
        t.gridTextures(m_gridFlag, m_gridFlags, m_gridNames);

    m_path.clear();
    if (lightsWereHidden)
        m_scene->hideLights();
    t.setNumBuildErrors(m_buildErrors);
    t.setNumBuildWarnings(m_buildWarnings);
    m_written.clear();
    NoxProgressBarMgr::end();
    // Build errors raise a message but do not make the export fail.
    if (m_buildErrors > 0)
        NoxSdkSignalManager::signalSdkInfo(NoxSDK::getRSTxt("read-build-errors"));
    // A file that lost bytes is no export, whatever the walk did.
    return !t.hasWriteError();
}

// The link is null only for the root, which then sends no attributes and counts as visible. Any
// other group is expected to have its child index already pushed on m_path.
void NoxWriteAction::applyOnGroup(NoxNode& node, NoxNodeLink* link)
{
    if (!m_translator)
        return;
    NoxToGenericTranslator& t = *m_translator;
    const int n = node.getNumChildren();

    // A repeated group sends its own link attributes but none of its children. If the instance is
    // refused, the code goes on and writes the whole group again under a new number.
    if (isWritten(node) && offerInstance(t, node.getName())) {
        if (link) {
            doNodeAttributes(node, *link);
            t.setVisibility(link->isVisible());
        }
        t.endInstance();
        return;
    }
    // Must come before doNodeAttributes, which looks the number up and would otherwise send -1.
    m_written[&node] = m_serializationTag;

    // A text node is walked as a group but also has data of its own, which goes out before the
    // group opens.
    if (const auto* text = kCast<const NoxTextShape>(&node))
        doShape(*text, true);
    const bool isRoot = kCast<const NoxRootNode>(&node) != nullptr;
    if (!isRoot)
        offerGroup(t, n, node.getName());
    bool visible = true;
    if (link) {
        doNodeAttributes(node, *link);
        visible = link->isVisible();
    }
    ++m_serializationTag;

    // setVisibility stands first so that it is called for visible groups too. A hidden group loses
    // its children only when the translator answers false.
    if (t.setVisibility(visible) || visible) {
        for (int i = 0; i < n; ++i) {
            NoxNodeLink* childLink = node.getChildLink(i);
            if (!childLink || !childLink->getChild() || !m_path.push(i))
                continue;
            // The selection test reads m_path, so it has to follow the push, and skipping a child
            // must undo that push. Only the top level is filtered: everything below a selected
            // node is considered.
            if (isRoot && m_exportOnlySelected && !isSelectedTopLevel()) {
                m_path.pop();
                continue;
            }
            NoxNode* child = childLink->getChild();
            if (kCast<NoxGroup>(child))
                applyOnGroup(*child, childLink);
            else
                applyOnNode(*child, 0, 0);
            m_path.pop();
        }
    }
    if (!isRoot)
        t.endGroup();
}

void NoxWriteAction::applyOnNode(NoxNode& node, int, int)
{
    // The host's boolean caches (skipped for exporters that are not native)
    // have no counterpart in this scene graph.
    NoxProgressBarMgr::next(1);
    if (!m_translator)
        return;
    // The link carries the attributes of this occurrence, so the path must already end at this
    // node. Without a link nothing is written.
    NoxNodeLink* tail = m_path.getTail();
    if (!tail)
        return;
    NoxToGenericTranslator& t = *m_translator;

    if (isWritten(node) && offerInstance(t, node.getName())) {
        t.setVisibility(tail->isVisible());
        doNodeAttributes(node, *tail);
        t.endInstance();
        return;
    }
    m_written[&node] = m_serializationTag;

    offerShape(t, tail->isVisible(), node.getName());
    doNodeAttributes(node, *tail);
    ++m_serializationTag;

    MatAff4f world;
    // The last setTransform answer was that the file does not hold the transforms, so points have
    // to be baked with the full path transform. A copy is kept because the children below
    // overwrite the member.
    if (!m_pointsStayLocal) {
        m_currentMatrix = m_path.getTransform();
        world = m_currentMatrix;
    }
    AutoRefUnref<NoxNode> hold(&node);
    const NoxDoShapeReturn r = doShape(node, true);
    // A shape skipped for build errors gets no extra data, but it still has its opening,
    // attributes and end, so the nesting stays balanced.
    if (r != NoxShapeSkipped)
        writeShapeExtraData(node);
    if (r == NoxShapeHistoryWritten) {
        // Only a dynamic shape has children that serve as inputs. With none, the bracket is still
        // written, with count 0.
        const int n = kCast<NoxDynamicShape>(&node) ? node.getNumChildren() : 0;
        t.beginControlPrimitives(n);
        for (int i = 0; i < n; ++i) {
            if (!m_path.push(i))
                continue;
            applyOnNode(*m_path.getNode(), 0, 0);
            // Each child leaves its own matrix behind. Restoring this node's matrix matters for
            // the geometry written after the loop.
            if (!m_pointsStayLocal)
                m_currentMatrix = world;
            m_path.pop();
        }
        t.endControlPrimitives();
        if (m_exportDGGeom && t.isNative()) {
            t.beginDGGeom();
            // Passing false bypasses the history, which was already written above, and yields the
            // evaluated geometry.
            doShape(node, false);
            t.endDGGeom();
        }
    }
    t.endShape();
}

void NoxWriteAction::doNodeAttributes(NoxNode& node, NoxNodeLink& link)
{
    NoxToGenericTranslator& t = *m_translator;
    // For a first occurrence this is the node's own number; for an instance it is the number of
    // the node it repeats.
    t.instanceIndex(writtenIndex(node));

    // Every node directly under the root takes the export matrix, groups
    // included; deeper nodes inherit it through the file's hierarchy. It acts
    // on world space, after the node's own transform (M * E with row
    // vectors), so written transforms and baked points agree.
    const bool topLevel = m_exportMatrixSet && m_path.getLength() == 1;
    MatAff4f m;
    if (link.getTransform(m)) {
        // The order matters: with a node moved by 1 along x and an export scale of 10, the origin
        // goes to 1 and then to 10. The reverse product would leave it at 1.
        const MatAff4f w = topLevel ? m * m_exportMatrix : m;
        m_pointsStayLocal = t.setTransform(w.data());
    } else if (topLevel) {
        m_pointsStayLocal = t.setTransform(m_exportMatrix.data());
    }

    // Unlocked is the default of every reader: never written.
    if (link.isLocked())
        t.setLocked(true);
    const int l = link.getLayerNum();
    // The scene's layer number is mapped to the written one. Anything outside the table gives -1:
    // with three entries, 0 to 2 are looked up and 3 is not.
    t.setLayer(l >= 0 && l < m_layerTable.getSize() ? m_layerTable[std::size_t(l)] : -1);
    if (const NoxMaterial* material = link.getMaterial()) {
        m_currentMaterialId = material->getId();
        t.materialId(m_currentMaterialId);
    } else {
        // Without this reset, a node with no material would keep the id of the one before it.
        m_currentMaterialId = -1;
    }
    t.linkID(link.getID());
}

NoxDoShapeReturn NoxWriteAction::doShape(const NoxNode& node, bool history)
{
    if (!m_translator)
        return NoxShapeSkipped;
    // A shape with build errors is counted and left out, while one with warnings is counted and
    // still written.
    if (node.hasBuildErrors()) {
        ++m_buildErrors;
        return NoxShapeSkipped;
    }
    if (node.hasBuildWarnings())
        ++m_buildWarnings;
    NoxToGenericTranslator& t = *m_translator;
    t.setCurrentTranslatedObject(const_cast<NoxNode*>(&node));
    // The translator gets the address of this local copy, which is valid only until doShape
    // returns. Later changes to m_currentMatrix do not show through it.
    const MatAff4f current = m_currentMatrix;
    t.setCurrentTranslatedObjectMatrix(&current);
    if (history && doHistory(node)) {
        doNurbsExt(node);
        return NoxShapeHistoryWritten;
    }
    return doGeometry(node);
}

// Tries the most exact form first and falls through on refusal: curve record, then B-rep, then the
// shape's real geometry. A node that fits none is logged and still reported as written.
NoxDoShapeReturn NoxWriteAction::doGeometry(const NoxNode& node)
{
    // A NURBS curve (a curve shape, or a shape built from a curve) goes as
    // its curve record; refused, as its real geometry.
    const auto* ext = kCast<const NoxNurbsExt>(&node);
    if (ext && (kCast<const NoxNurbsCurveShape>(&node) || ext->getBuiltByNurbs() == 1)) {
        const NoxNurbsCurveData& data = ext->getNurbsCurveData();
        int range = ext->getRange();
        // The export driver's range replaces the node's own only for exporters that are not
        // native, so a native file keeps the original setting.
        if (!m_translator->isNative() && NoxTessDriverMgr::getUseExportDriver())
            range = NoxTessDriverMgr::getNurbsCurveExportRange();
        const PyxArray<Vector3f>& cvs = data.getCVs().getPoints();
        // May be null, in which case the call below states zero points instead of the curve's
        // count.
        const float* points = getPointAndTransform(cvs.getSize(), cvs.empty() ? nullptr : &cvs[0].x);
        float start = 0, end = 0;
        data.getStartEnd(start, end);
        auto floats = [](const PyxArray<float>& a) { return a.empty() ? nullptr : a.data(); };
        const bool ok = m_translator->nurbsCurve(
            range, data.getDegree(), ext->getForcedParams().getSize(), floats(ext->getForcedParams()),
            data.getKnots().getSize(), floats(data.getKnots()), data.getKnotsMult().getSize(),
            data.getKnotsMult().empty() ? nullptr : data.getKnotsMult().data(), start, end, points ? cvs.getSize() : 0,
            points, data.getWeights().getSize(), floats(data.getWeights()), data.getCVs().getClosure());
        // Has to run whether or not the record was accepted, so the answer is stored first and
        // tested afterwards.
        cleanPoint(points);
        if (ok)
            return NoxShapeWritten;
    }
    // B-reps go as an SMLib stream to native exporters and expanded into
    // trimmed faces to the others; refused, as their tessellation.
    if (ext && ext->getBuiltByNurbs() == 2)
        if (const auto* brep = kCast<const NoxBrepShape>(&node)) {
            NoxDoShapeReturn result = NoxShapeWritten;
            // On success the result comes back through the reference; on false it is dropped and
            // the shape goes on to its tessellation.
            if (doBrepRecords(*brep, result))
                return result;
        }
    if (const auto* shape = kCast<const NoxShape>(&node)) {
        // The stand-in host evaluates no history: a history shape whose file
        // carried no evaluated geometry has none to send.
        if (!shape->getGeometry() && kCast<const NoxDynamicShape>(shape))
            NoxSdkLog::out("NoxWriteAction: unknown geometry type (shape %s)\n", node.getName().toUtf8().c_str());
        bool flag = false;
        doRealShape(shape, flag);
        return NoxShapeWritten;
    }
    NoxSdkLog::out("NoxWriteAction: unknown geometry type (shape %s)\n", node.getName().toUtf8().c_str());
    return NoxShapeWritten;
}

void NoxWriteAction::applyOnMaterials(PyxString& path)
{
    NoxMaterialExportContext ctx;
    ctx.exporter = m_translator;
    ctx.scene = m_scene;
    ctx.exportDisplacement = m_exportDisplacement;
    // Points at the member itself, so a change made through it stays with this action.
    ctx.displacementValue = &m_displacementValue;
    // The callback captures this action, so the context must not outlive it. Here it is a local
    // that ends with the call below.
    ctx.bakeDisplacement = [this](NoxNodePath* object, PyxString& file) { return applyOnDisplacement(object, file); };
    NoxMaterialExport::exportAll(ctx, path);
}
