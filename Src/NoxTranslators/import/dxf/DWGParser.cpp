#include "DWGParser.h"

#include "DWGFormat.h"
#include "NoxServices.h"

#include <cstring>

namespace {

KUnitServer::Units mapInsUnits(int code)
{
    switch (code) {
    case kDwgUnitsInches: return KUnitServer::Inches;
    case kDwgUnitsFeet: return KUnitServer::Feet;
    case kDwgUnitsMiles: return KUnitServer::Miles;
    case kDwgUnitsMillimeters: return KUnitServer::Millimeters;
    case kDwgUnitsCentimeters: return KUnitServer::Centimeters;
    case kDwgUnitsMeters: return KUnitServer::Meters;
    case kDwgUnitsKilometers: return KUnitServer::Kilometers;
    default: return KUnitServer::Undefined;
    }
}

short errorCB(short code)
{
    return code;
}

void progressCB(short) {}

} // namespace

DWGParser::DWGParser(DWGFormat& format) : m_format(format)
{
    initialiseToolkit();
}

DWGParser::~DWGParser()
{
    m_toolkit.shutdown();
    m_layers.clear();
    stopProgressBar();
}

bool DWGParser::initialiseToolkit()
{
    if (m_toolkit.isInitialised())
        return true;
    if (!m_toolkit.initialize(DWGFormat::getDataFileName()))
        return false;
    m_toolkit.setErrorCallback(errorCB);
    m_toolkit.setProgressCallback(progressCB);
    return true;
}

bool DWGParser::parseFile(const char* path)
{
    // The toolkit is shut down after every parse; a later parse starts it again.
    m_error.clear();
    if (!initialiseToolkit()) {
        m_error = DwgToolkit::kMsgNotInitialised;
        return false;
    }
    initProgressBar(100);
    m_toolkit.enableDwgReading(true);
    m_toolkit.enableDxfReading(true);
    return parseLoaded(m_toolkit.loadDrawing(path));
}

bool DWGParser::parseBuffer(const void* data, std::size_t size)
{
    m_error.clear();
    if (!initialiseToolkit()) {
        m_error = DwgToolkit::kMsgNotInitialised;
        return false;
    }
    initProgressBar(100);
    m_toolkit.enableDwgReading(true);
    m_toolkit.enableDxfReading(true);
    return parseLoaded(m_toolkit.loadDrawingFromMemory(data, size));
}

bool DWGParser::parseLoaded(std::unique_ptr<DwgDrawing> drawing)
{
    if (!drawing) {
        m_error = m_toolkit.lastMessage();
        if (!m_toolkit.lastDetail().empty() && m_toolkit.lastError() != DwgToolkit::kDwgNotSupported)
            NoxSdkLog::out("%s: %s\n", m_toolkit.lastError() == DwgToolkit::kBadDwg ? "DWG" : "DXF",
                           m_toolkit.lastDetail().c_str());
        return false;
    }
    for (const std::string& note : m_toolkit.lastNotes())
        NoxSdkLog::out("%s: %s\n", m_toolkit.lastWasDwg() ? "DWG" : "DXF", note.c_str());
    m_logTag = m_toolkit.lastWasDwg() ? "DWG" : "DXF";
    const bool result = parseDWG(*drawing);
    drawing.reset();
    m_toolkit.shutdown();
    return result;
}

const MatAff4f& DWGParser::currentMatrix() const
{
    static const MatAff4f identity;
    return m_matrices.empty() ? identity : m_matrices.back();
}

void DWGParser::pushMatrix(const MatAff4f& m)
{
    // m acts first, then what is already on the stack.
    m_matrices.push_back(m_matrices.empty() ? m : m * m_matrices.back());
}

void DWGParser::popMatrix()
{
    if (!m_matrices.empty())
        m_matrices.pop_back();
}

bool DWGParser::parseDWG(const DwgDrawing& drawing)
{
    // Every parse starts from a clean state, whatever an earlier one left.
    m_drawing = &drawing;
    m_layers.clear();
    m_layerSlots.assign(std::size_t(drawing.layerCount()), -2);
    m_visibility.clear();
    m_visibility.push(true);
    m_matrices.clear();
    m_insertStack.clear();
    m_expanded = 0;
    m_expansionCapped = m_depthCapped = false;
    m_faceCorners.clear();
    m_faceSizes.clear();
    m_faceLayer = -1;
    m_points.clear();
    m_local.clear();
    m_bulges.clear();
    m_indices.clear();
    m_faceCount = 0;
    m_pending = Pending::kNone;
    m_skipped.clear();
    m_skippedByAddress.clear();
    m_selfInserts.clear();
    m_degenerateFaces = 0;

    m_format.setUnit(mapInsUnits(drawing.insUnits));

    for (int i = 0; i < drawing.layerCount(); ++i) {
        const DwgLayerRecord* rec = drawing.layer(i);
        auto layer = std::make_unique<DWGLayer>();
        layer->setName(rec->name.c_str());
        layer->setVisible(rec->on && !rec->frozen);
        layer->setLocked(rec->locked);
        const bool visible = layer->getVisible();
        m_layers.add(std::move(layer));
        m_format.addLayer(i, rec->name.c_str(), visible, rec->locked);
    }

    const int model = drawing.spaceBlock(DwgDrawing::kModelSpace);
    if (model < 0)
        return true;
    convertList(model, 0);
    const int paper = drawing.spaceBlock(DwgDrawing::kPaperSpace);
    if (paper >= 0)
        convertList(paper, 0);
    flush3DFaces();
    // A polyline the drawing never closed with its SEQEND still goes out.
    sequenceEnd();

    if (m_expansionCapped)
        NoxSdkLog::out("%s: more than %d entities through inserts; the rest of the blocks are not expanded\n", m_logTag,
                       kMaxExpandedEntities);
    if (m_depthCapped)
        NoxSdkLog::out("%s: inserts nested deeper than %d are not expanded\n", m_logTag, kMaxInsertDepth);
    if (m_degenerateFaces > 0)
        NoxSdkLog::out("%s: %d polyface face record%s of fewer than three usable corners left out\n", m_logTag,
                       m_degenerateFaces, m_degenerateFaces == 1 ? "" : "s");
    for (const auto& [block, count] : m_selfInserts)
        NoxSdkLog::out("%s: block \"%s\" inserts itself (%d times); the repeats are not expanded\n", m_logTag,
                       m_drawing->blockName(block).c_str(), count);
    int listed = 0;
    for (const auto& [kind, count] : m_skipped) {
        if (++listed > kMaxListedKinds) {
            NoxSdkLog::out("%s: %d more kinds of entities not converted\n", m_logTag,
                           int(m_skipped.size()) - kMaxListedKinds);
            break;
        }
        NoxSdkLog::out("%s: %d %s entit%s not converted\n", m_logTag, count, kind.c_str(), count == 1 ? "y" : "ies");
    }
    m_drawing = nullptr;
    return true;
}

void DWGParser::convertList(int block, int depth)
{
    DwgEntityCursor cursor;
    if (!m_drawing->startEntities(block, cursor))
        return;
    DwgEntityHeader header;
    DwgEntityBody body;
    for (;;) {
        const int r = m_drawing->nextEntity(cursor, header, body);
        if (r == 0)
            break;
        convertEntity(header, body, depth);
        if (r != 1)
            break;
    }
}

void DWGParser::layerOf(const DwgEntityHeader& header)
{
    const int layer = header.layer;
    if (layer < 0 || layer >= int(m_layerSlots.size()))
        return;
    int& slot = m_layerSlots[std::size_t(layer)];
    if (slot == -2) {
        const DwgLayerRecord* rec = m_drawing->layer(layer);
        slot = rec ? m_layers.indexOf(rec->name.c_str()) : -1;
    }
    if (slot >= 0)
        m_format.setLayer(slot);
}

void DWGParser::notConverted(const char* kind)
{
    // Kind names live as long as the drawing, and expanded blocks repeat the
    // same few: the count is found by the name's address after its first use.
    const auto known = m_skippedByAddress.find(kind);
    if (known != m_skippedByAddress.end()) {
        ++*known->second;
        return;
    }
    // Kind names come from the file: printable and short in the log.
    std::string name;
    for (const char* p = kind; *p && name.size() < kMaxKindName; ++p)
        name += (*p >= 0x21 && *p < 0x7F) ? *p : '?';
    int& count = m_skipped[name];
    ++count;
    m_skippedByAddress.emplace(kind, &count);
}
