#include "NoxNormalsAhead.h"

#include "NoxDynamicShape.h"
#include "NoxFaceSetTopology.h"
#include "NoxGeom.h"
#include "NoxNode.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace {

// Below this many corners a face set's normals take less than handing them
// over between threads.
constexpr int kMinCorners = 1 << 14;

} // namespace

NoxNormalsAhead::NoxNormalsAhead(std::vector<const NoxShape*> shapes) : m_shapes(std::move(shapes))
{
    if (m_shapes.size() < 2)
        return;
    m_index.reserve(m_shapes.size());
    for (std::size_t i = 0; i < m_shapes.size(); ++i)
        m_index.emplace(m_shapes[i], i);
    m_state.assign(m_shapes.size(), State::Waiting);
    m_answers.resize(m_shapes.size());
    m_slots.resize(kSlots);
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Every shape is then worked out when it is asked for.
    }
}

NoxNormalsAhead::~NoxNormalsAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::size_t NoxNormalsAhead::workedAhead() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workedAhead;
}

void NoxNormalsAhead::run()
{
    // Shape j is worked out in slot j % kSlots, only while the caller holds
    // an earlier shape whose slot is another: the slot of the held shape,
    // and of those ahead of it, stay as they are.
    std::size_t next = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] {
            next = std::max(next, m_held);
            return m_stop || next >= m_shapes.size() || next + 1 < m_held + kSlots;
        });
        if (m_stop || next >= m_shapes.size())
            return;
        const std::size_t j = next++;
        if (m_state[j] != State::Waiting)
            continue;
        m_state[j] = State::Working;
        lock.unlock();
        NoxShape::VertexNormalArrays answer;
        bool worked = true;
        try {
            answer = m_shapes[j]->getVertexNormalArrays(m_slots[j % kSlots]);
        } catch (...) {
            // Out of memory here: the caller works the shape out itself and
            // meets the failure where it would have without this thread.
            worked = false;
        }
        lock.lock();
        if (worked) {
            m_answers[j] = answer;
            m_state[j] = State::Ready;
            ++m_workedAhead;
        } else {
            m_state[j] = State::Waiting;
        }
        m_done.notify_all();
    }
}

NoxShape::VertexNormalArrays NoxNormalsAhead::get(const NoxShape& shape)
{
    if (!m_thread.joinable())
        return shape.getVertexNormalArrays();
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = m_index.find(&shape);
    // Not listed, asked again or behind the traversal: the shape's own.
    if (it == m_index.end() || it->second < m_held) {
        lock.unlock();
        return shape.getVertexNormalArrays();
    }
    const std::size_t i = it->second;
    m_done.wait(lock, [&] { return m_state[i] != State::Working; });
    const bool ready = m_state[i] == State::Ready;
    m_state[i] = State::Taken;
    m_held = i + 1;
    lock.unlock();
    m_work.notify_one();
    if (!ready)
        return shape.getVertexNormalArrays();
    // Written before the state said Ready, under the lock.
    return m_answers[i];
}

std::vector<const NoxShape*> NoxNormalsAhead::faceSetsUnder(const NoxNode& root)
{
    std::vector<const NoxShape*> shapes;
    std::unordered_set<const NoxNode*> seen;
    // Depth first, children in order, without recursion: a scene may nest
    // deeper than a stack.
    struct Level {
        const NoxNode* node;
        int child;
    };
    std::vector<Level> stack{{&root, 0}};
    seen.insert(&root);
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.child >= level.node->getNumChildren()) {
            stack.pop_back();
            continue;
        }
        const NoxNodeLink* link = level.node->getChildLink(level.child++);
        const NoxNode* child = link ? link->getChild() : nullptr;
        if (!child || !seen.insert(child).second)
            continue;
        if (kCast<const NoxGroup>(child)) {
            stack.push_back({child, 0});
            continue;
        }
        const auto* shape = kCast<const NoxShape>(child);
        if (!shape || kCast<const NoxDynamicShape>(child))
            continue;
        const auto* faceSet = kCast<const NoxFaceSetGeom>(shape->getGeometry());
        if (faceSet && faceSet->getData().getNumCorners() >= kMinCorners)
            shapes.push_back(shape);
    }
    return shapes;
}
