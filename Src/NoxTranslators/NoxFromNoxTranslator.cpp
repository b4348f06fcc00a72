// Scene builder core: construction, node placement, groups, shapes,
// instances, control blocks and pending attributes.
#include "NoxFromNoxTranslator.h"

#include "NoxDynamicShape.h"
#include "NoxMaterial.h"
#include "NoxPath.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <algorithm>

// Turns the calls of a record reader into a scene graph: begin calls set up pending state,
// attribute calls fill it in, and placeNode hangs the finished node on its parent and copies that
// state onto the new link. Groups are placed as soon as they open, so their later attributes go
// straight to the existing link; shapes and instances collect theirs first, and m_insideShape
// tells the two cases apart. History shapes form a second parent stack, which wins over the group
// stack and is bracketed by control blocks. Placed nodes are registered by index and name so that
// later instances can link them again.
NoxFromNoxTranslator::NoxFromNoxTranslator(NoxSceneGraph& scene) : m_sceneGraph(&scene)
{
    m_path.reset(new NoxPath);
    m_path->init(scene.getRoot());
}

NoxFromNoxTranslator::NoxFromNoxTranslator(const NoxFromNoxTranslator& o) = default;

NoxFromNoxTranslator::~NoxFromNoxTranslator()
{
    // Only the front entry is put back; levels saved behind it are dropped without being applied.
    if (!m_savedDynamicLevels.empty())
        m_sceneGraph->setDynamicLevel(m_savedDynamicLevels.front());
}

NoxMaterial* NoxFromNoxTranslator::getCurrentMaterial() const
{
    return m_currentMaterial.get();
}

void NoxFromNoxTranslator::releaseCurrentMaterial()
{
    m_currentMaterial.reset();
}

NoxNode* NoxFromNoxTranslator::getLastNode() const
{
    return m_lastNode.get();
}

void NoxFromNoxTranslator::resetTransform()
{
    m_transform.makeIdentity();
}

// Resets visibility as well as the lock, despite its name. The layer is left alone, so m_layer
// carries over from one record to the next until setLayer changes it.
void NoxFromNoxTranslator::resetLockFlag()
{
    m_visible = true;
    m_locked = false;
}

NoxNode* NoxFromNoxTranslator::openGroup() const
{
    return m_groupStack.empty() ? nullptr : m_groupStack.back().get();
}

// Answers the group's first parent link, the one made when the group was placed. Null when no
// group is open or the open one has no parent, so callers test it before use.
NoxNodeLink* NoxFromNoxTranslator::openGroupLink() const
{
    NoxNode* g = openGroup();
    return g ? g->getParentLink(0) : nullptr;
}

void NoxFromNoxTranslator::addNode(NoxNode* node, bool pushAsParent, bool registerForInstances)
{
    placeNode(node, pushAsParent, registerForInstances);
}

// Common end of every placement here: groups, instances and addNode all pass through it. The order
// matters: the node may first be swapped for its collapsed shape, then it is registered and named,
// and only then linked. Answers null for a null node or when the parent gave no link.
NoxNodeLink* NoxFromNoxTranslator::placeNode(NoxNode* node, bool pushAsParent, bool registerForInstances)
{
    if (!node)
        return nullptr;
    // Keeps a reference for the whole call, so the node stays alive while it is not yet held by a
    // parent or a table.
    AutoRefUnref<NoxNode> hold(node);
    // A shape that arrives as evaluated geometry belongs to a history shape already in the scene,
    // so it bypasses registration, naming and linking below.
    if (m_inEvaluatedGeometry && kCast<NoxShape>(node))
        return keepEvaluatedGeometry(node);

    // A NURBS-built history shape that the host can collapse is placed as
    // its collapsed shape; that is the node registered and remembered.
    auto* dyn = kCast<NoxDynamicShape>(node);
    const auto* ext = kCast<NoxNurbsExt>(node);
    if (dyn && ext && (ext->getBuiltByNurbs() == 1 || ext->getBuiltByNurbs() == 2)) {
        if (NoxShape* collapsed = NoxSDK::getCollapsedShape(dyn, false)) {
            node = collapsed;
            hold.reset(node);
            // The collapsed shape takes no inputs. As nothing is pushed on m_dynamicParents, the
            // control block that follows finds no new parent to own.
            pushAsParent = false;
        }
    }

    if (registerForInstances) {
        m_registeredNodes.emplace_back(node);
        // m_registeredNodes and m_registeredIndices run in parallel, one entry each per
        // registration, with -1 for a node without an index. Any code that adds to or erases from
        // one must do the same to the other.
        m_registeredIndices.push_back(m_instanceIndex < 0 ? -1 : m_instanceIndex);
        if (m_instanceIndex >= 0)
            m_instanceTable[m_instanceIndex].reset(node);
    }

    // Groups are left out because beginGroupUnicode names them itself; m_pendingName may still
    // hold the name of an earlier record at that point.
    if (!kCast<NoxGroup>(node) && !m_pendingName.isEmpty())
        node->setName(m_pendingName, false);

    NoxNodeLink* link;
    // The innermost open history shape takes the node before any group does; the root gets it only
    // when both stacks are empty.
    if (!m_dynamicParents.empty())
        link = m_dynamicParents.back()->_addChild(node);
    else if (NoxNode* g = openGroup())
        link = g->addChild(node, MatAff4f());
    else
        link = m_sceneGraph->getRoot()->addChild(node, MatAff4f());

    if (link) {
        link->setTransform(m_transform);
        link->setVisible(m_visible);
        link->setLayerNum(m_layer);
        link->setLocked(m_locked);
        link->setID(m_pendingLinkID);
        // The ID is used up by one link; left in place, it would be given to the next node as
        // well.
        m_pendingLinkID = -1;
        if (m_currentMaterial)
            link->setMaterial(m_currentMaterial.get());
    }

    if (pushAsParent) {
        // Any other kind of node asked to become a parent is placed normally and the request is
        // ignored.
        if (auto* d = kCast<NoxDynamicShape>(node)) {
            m_dynamicParents.emplace_back(d);
            // The input nodes that follow in the file become its children.
            d->removeAllChildren();
        }
    }
    m_lastNode.reset(node);
    return link;
}

bool NoxFromNoxTranslator::info(const char*, const char*, const char*)
{
    return true;
}

bool NoxFromNoxTranslator::beginGroup(int numChildren, const char* name)
{
    // A null name is passed on as null, so that the group is left unnamed instead of being given a
    // converted name.
    if (!name)
        return beginGroupUnicode(numChildren, nullptr);
    // The converted string is a temporary that lives until the end of this full expression, so its
    // characters stay valid during the call.
    return beginGroupUnicode(numChildren, KString::from8Bit(name).c_str());
}

bool NoxFromNoxTranslator::beginGroupUnicode(int, const char16_t* name)
{
    AutoRefUnref<NoxGroup> group;
    // A text shape waiting here becomes the group itself, and what follows is placed under it.
    // Clearing the member keeps the next group from taking it again.
    if (m_pendingTextShape) {
        group.reset(m_pendingTextShape.get());
        m_pendingTextShape.reset();
    } else {
        group.reset(new NoxGroup);
    }
    if (name)
        group->setName(KString(name), false);
    resetLockFlag();
    const int saved = m_instanceIndex;
    // The group is registered with -1 because its own index has not been read yet. With an index
    // left from an earlier record, placeNode would overwrite that table entry with this group;
    // instanceIndex fills in the right one later.
    m_instanceIndex = -1;
    // Placed before it goes on m_groupStack, since placeNode links to the innermost open group and
    // would otherwise try to make the group its own child.
    placeNode(group.get(), false, true);
    m_instanceIndex = saved;
    m_groupStack.emplace_back(group.get());
    // Remembers whether the path accepted the group, so that endGroup pops the path only for a
    // push that took place. The two stacks must stay equally long.
    m_groupOnPath.push_back(m_path->push(group.get()));
    return true;
}

// Undoes placeNode for one node: removes its parent links, then its registrations, its table
// entries and m_lastNode. The reference taken first keeps the node alive while its parents let go
// of it.
void NoxFromNoxTranslator::unplaceNode(NoxNode* group)
{
    AutoRefUnref<NoxNode> hold(group);
    // From wherever it was placed (the root, a group or a history shape).
    while (NoxNodeLink* l = group->getParentLink(0)) {
        NoxNode* parent = l->getParent();
        parent->_removeChild(parent->findChildLink(l));
    }
    // Nothing of the builder may name it any more.
    for (std::size_t i = m_registeredNodes.size(); i-- > 0;) {
        // Walking from the end keeps the indices still to be visited valid after an erase.
        if (m_registeredNodes[i].get() != group)
            continue;
        m_registeredNodes.erase(m_registeredNodes.begin() + std::ptrdiff_t(i));
        m_registeredIndices.erase(m_registeredIndices.begin() + std::ptrdiff_t(i));
    }
    // Searches by node, not by index, so entries under several indices all go.
    std::erase_if(m_instanceTable, [group](const auto& e) { return e.second.get() == group; });
    if (m_lastNode.get() == group)
        m_lastNode.reset();
}

bool NoxFromNoxTranslator::endGroup()
{
    if (m_groupStack.empty())
        return false;
    // A copy of the reference, not a view of the stack entry, because the next line destroys that
    // entry.
    AutoRefUnref<NoxNode> group = m_groupStack.back();
    m_groupStack.pop_back();
    if (m_groupOnPath.back())
        m_path->pop();
    m_groupOnPath.pop_back();
    // A group that received no child is taken out again. This comes after both stacks and the path
    // have dropped it, so nothing still open refers to it, and a later instance cannot resolve to
    // it.
    if (group->getNumChildren() == 0)
        unplaceNode(group.get());
    resetTransform();
    resetLockFlag();
    return true;
}

bool NoxFromNoxTranslator::beginShape(bool visible, const char* name)
{
    // A shape or instance takes its index from its own record only: an index
    // left from an earlier record would re-register or link the wrong node.
    m_instanceIndex = -1;
    resetLockFlag();
    // Must follow resetLockFlag, which sets m_visible to true.
    m_visible = visible;
    // Must be set before setName: outside a shape, the name would be given to the open group as
    // well.
    m_insideShape = true;
    return setName(name);
}

bool NoxFromNoxTranslator::beginShapeUnicode(bool visible, const char16_t* name)
{
    m_instanceIndex = -1;
    resetLockFlag();
    m_visible = visible;
    m_insideShape = true;
    return setNameUnicode(name);
}

bool NoxFromNoxTranslator::endShape()
{
    // Evaluated geometry is expected only between the end of a control block and the end of its
    // shape. Clearing both members makes the next shape an ordinary one for placeNode.
    m_historyShape.reset();
    m_inEvaluatedGeometry = false;
    m_currentMaterial.reset();
    resetTransform();
    resetLockFlag();
    m_insideShape = false;
    return true;
}

bool NoxFromNoxTranslator::beginControlPrimitives(int)
{
    // The block owns the history shape placed since the enclosing block
    // began, if any: a refused history record leaves it owning nothing.
    const std::size_t claimed = m_controlBlocks.empty()
                                    ? 0
                                    : m_controlBlocks.back().parentDepth + (m_controlBlocks.back().ownsParent ? 1 : 0);
    // With one history shape and no block open, claimed is 0 and the size 1: the block owns entry
    // 0 and stores depth 0. A block nested in it starts with claimed = 0 + 1, so it owns entry 1
    // only if a second shape was pushed; otherwise it owns nothing and stores depth 1.
    const bool owns = m_dynamicParents.size() > claimed;
    m_controlBlocks.push_back({owns, owns ? m_dynamicParents.size() - 1 : m_dynamicParents.size()});
    resetTransform();
    resetLockFlag();
    return true;
}

bool NoxFromNoxTranslator::endControlPrimitives()
{
    if (!m_controlBlocks.empty()) {
        const ControlBlock b = m_controlBlocks.back();
        m_controlBlocks.pop_back();
        // Takes its own reference before the resize below drops the entry from the parent stack.
        AutoRefUnref<NoxDynamicShape> owned;
        if (b.ownsParent && m_dynamicParents.size() > b.parentDepth)
            owned = m_dynamicParents[b.parentDepth];
        // Back to the parents open before the block: its own one, and any a
        // history shape inside it left open, are closed.
        if (m_dynamicParents.size() > b.parentDepth)
            m_dynamicParents.resize(b.parentDepth);
        if (owned) {
            // Its evaluated geometry, if the file has it, comes next.
            m_historyShape = owned;
            checkHistoryInputs(owned.get());
        }
    } else if (!m_dynamicParents.empty()) {
        // An end without a matching block still closes one history shape, so later nodes go to the
        // parent before it.
        m_dynamicParents.pop_back();
    }
    resetTransform();
    resetLockFlag();
    return true;
}

bool NoxFromNoxTranslator::setName(const char* name)
{
    if (!name)
        return setNameUnicode(nullptr);
    return setNameUnicode(KString::from8Bit(name).c_str());
}

bool NoxFromNoxTranslator::setNameUnicode(const char16_t* name)
{
    // Stored in every case, since placeNode reads it for the next node that is not a group. Only
    // outside shapes and parameter lists does it also rename the open group, and an empty name
    // leaves the group's name as it is.
    m_pendingName = KString(name);
    // The entry names of a parameter list name parameters, not the group.
    if (m_insideShape || m_groupStack.empty() || insideParamList())
        return true;
    if (!m_pendingName.isEmpty())
        openGroup()->setName(m_pendingName, false);
    return true;
}

bool NoxFromNoxTranslator::setVisibility(bool visible)
{
    m_visible = visible;
    // The open group was linked before this record came, so its link is changed directly; a shape
    // has no link yet and gets the value from m_visible in placeNode.
    if (!m_insideShape)
        if (NoxNodeLink* l = openGroupLink())
            l->setVisible(visible);
    return true;
}

bool NoxFromNoxTranslator::setLocked(bool locked)
{
    m_locked = locked;
    if (!m_insideShape)
        if (NoxNodeLink* l = openGroupLink())
            l->setLocked(locked);
    return true;
}

bool NoxFromNoxTranslator::setLayer(int layer)
{
    // Without layer support the number is accepted and ignored, leaving m_layer unchanged.
    if (!getLayerSupport())
        return true;
    // A number past the layer records read so far (or the traversal's -1 for
    // a link it found on no layer) would leave the node on a layer the scene
    // does not have: it stays on the first layer instead.
    const int layers = m_sceneGraph->getLayerManager().getNum();
    // With 3 layers, 0 to 2 are known; 3 or -1 falls back to layer 0. The fallback is stored and
    // applied before the refusal is reported, so the node has a valid layer number whatever refuse
    // answers.
    const bool known = layer >= 0 && layer < layers;
    m_layer = known ? layer : 0;
    if (!m_insideShape)
        if (NoxNodeLink* l = openGroupLink())
            l->setLayerNum(m_layer);
    if (!known) {
        const std::string why = std::to_string(layer) + " outside the " + std::to_string(layers) + " layers";
        return refuse("layer number", why.c_str());
    }
    return true;
}

bool NoxFromNoxTranslator::setTransform(const float* matrix16)
{
    if (!matrix16)
        return false;
    m_transform.setValue(matrix16);
    // A group's matrix goes to its link and is then cleared, or the children placed next would be
    // given it a second time. Inside a shape, or with no group open, it stays pending until
    // placeNode uses it.
    if (!m_insideShape && openGroup()) {
        if (NoxNodeLink* l = openGroupLink())
            l->setTransform(m_transform);
        resetTransform();
        resetLockFlag();
    }
    return true;
}

bool NoxFromNoxTranslator::linkID(int id)
{
    m_pendingLinkID = id;
    if (!m_insideShape && openGroup()) {
        if (NoxNodeLink* l = openGroupLink())
            l->setID(id);
        // The group has used the ID; clearing it keeps the first child from getting the same one.
        m_pendingLinkID = -1;
    }
    return true;
}

bool NoxFromNoxTranslator::beginInstance(const char* name)
{
    if (!name)
        return beginInstanceUnicode(nullptr);
    return beginInstanceUnicode(KString::from8Bit(name).c_str());
}

bool NoxFromNoxTranslator::beginInstanceUnicode(const char16_t* name)
{
    // Stored directly instead of through setNameUnicode, which would rename the open group because
    // m_insideShape is not set yet.
    m_pendingName = KString(name);
    m_instanceIndex = -1;
    resetTransform();
    resetLockFlag();
    m_insideShape = true;
    return true;
}

bool NoxFromNoxTranslator::instanceIndex(int index)
{
    // Kept for what follows: placeNode registers a shape under it, and endInstance looks its
    // target up by it.
    m_instanceIndex = index;
    // A group's index arrives after the group was placed: it belongs to the
    // group just opened, and to no other node placed without an index.
    if (index >= 0 && !m_registeredNodes.empty() && m_registeredNodes.back().get() == openGroup() &&
        m_registeredIndices.back() < 0) {
        // If group A was just registered as (A, -1), index 5 turns the entry into (A, 5) and table
        // entry 5 into A. A further index then fails the test for a negative one and leaves A
        // alone.
        m_registeredIndices.back() = index;
        m_instanceTable[index].reset(openGroup());
    }
    return true;
}

// The index decides when it leads to a node; a missing or unknown index falls back to the name.
// Among equal names the one registered first wins.
NoxNode* NoxFromNoxTranslator::findInstanceTarget() const
{
    if (m_instanceIndex >= 0) {
        auto it = m_instanceTable.find(m_instanceIndex);
        if (it != m_instanceTable.end() && it->second)
            return it->second.get();
    }
    // By name, without regard to case, on the wide names.
    for (const auto& n : m_registeredNodes)
        if (n->getName().cmpNoCase(m_pendingName) == 0)
            return n.get();
    return nullptr;
}

bool NoxFromNoxTranslator::endInstance()
{
    NoxNode* target = findInstanceTarget();
    // A link that would make the target its own ancestor is refused too.
    const bool placed = target && placeNode(target, false, false);
    // The instance bracket closes either way, so that the attributes of what
    // follows are not taken for this instance's.
    m_currentMaterial.reset();
    resetTransform();
    resetLockFlag();
    m_insideShape = false;
    return placed;
}

// Spreads one header over the separate settings of the driver. The Phigs and PCF calls take the
// same polygon values and profiles, so a change to one argument list usually concerns the other.
void NoxFromNoxTranslator::setTessDriverFromHeader(const IlvoTessHeader& tess)
{
    m_tessDriver.setBrepTessFromIO_Common(tess.finalFlag ? 1 : 0);
    m_tessDriver.setBrepTessFromIO_SMLib(tess.tolerances, tess.smlibFlag1, tess.smlibFlag2);
    m_tessDriver.setBrepTessFromIO_Phigs(tess.polyFlag, tess.polyValue1, tess.polyValue2, tess.profile1Count,
                                         tess.profile1Breaks, tess.profile1Arrays, tess.profile2Count,
                                         tess.profile2Breaks, tess.profile2Arrays, tess.polyValue3);
    m_tessDriver.setBrepTessFromIO_PCF(tess.polyFlag, tess.polyValue1, tess.polyValue2, tess.profile1Count,
                                       tess.profile1Breaks, tess.profile1Arrays, tess.profile2Count,
                                       tess.profile2Breaks, tess.profile2Arrays, tess.polyValue3);
    m_tessDriver.setBrepTessFromIO_Wire(tess.wireValue1, tess.wireValue2, tess.wireMode1, tess.wire1, tess.wireMode2,
                                        tess.wire2);
}

bool NoxFromNoxTranslator::beginBrep(int faceCount, const IlvoTessHeader& tess)
{
    // The driver gets the header's settings first, so they are in place when the overload without
    // a header starts the brep.
    setTessDriverFromHeader(tess);
    return beginBrep(faceCount);
}

bool NoxFromNoxTranslator::endBrepTrimLoops()
{
    return true;
}

// From here down the records build nothing: arguments are ignored, no pending state changes, and
// the answer is false, unlike info and endBrepTrimLoops, which also do nothing but answer true.
bool NoxFromNoxTranslator::camera(const char*, bool, const float*, const float*, const float*, float, bool)
{
    return false;
}
bool NoxFromNoxTranslator::convert2Nurbs() { return false; }
bool NoxFromNoxTranslator::boolOps(int) { return false; }
bool NoxFromNoxTranslator::circle(float, bool, int) { return false; }
bool NoxFromNoxTranslator::cone(const float*, float, float, float, int, int) { return false; }
bool NoxFromNoxTranslator::extrude(bool, bool) { return false; }
bool NoxFromNoxTranslator::material(const char*, const float*, float, const float*, float, const float*, float,
                                    float, float, float, int, const float*, const float*, const float*, int, float,
                                    float, float, float, float, float, int, float, int)
{
    return false;
}
bool NoxFromNoxTranslator::texture(const char*, int, int, int, float, int, float) { return false; }
bool NoxFromNoxTranslator::mapping(const char*, int, const float*, const float*, const float*, const float*, int,
                                   const float*, const float*, float, int, float, float)
{
    return false;
}
bool NoxFromNoxTranslator::textureAlgo2D(const char*, int, float, float, float, float, float) { return false; }
bool NoxFromNoxTranslator::textureAlgo3D(const char*, int, float, float, float, float, float, const float*,
                                         const float*, const float*)
{
    return false;
}
bool NoxFromNoxTranslator::textureAlgoColormap(const char*, int, const float*, const int*, const float*,
                                               const float*)
{
    return false;
}
bool NoxFromNoxTranslator::textureImage(const char*, const char*, const char*) { return false; }
bool NoxFromNoxTranslator::materialName(const char*) { return false; }
