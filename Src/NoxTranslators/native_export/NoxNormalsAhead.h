// The host's smooth normals of the face sets an export is going to reach,
// worked out on a thread of their own a few shapes ahead of the traversal:
// an exchange writer spends as long on a large face set's normals as on
// half its text, and the traversal would otherwise wait for each in turn.
//
// The shapes are listed before the traversal starts, in the order it will
// reach them; it may skip some or reach others that are not listed. A shape
// is only read, never changed, by the thread: while it runs, nothing may
// change the listed shapes (an export only reads them). The answers are
// those of NoxShape::getVertexNormalArrays, bit for bit.
#pragma once

#include "NoxFaceSetTopology.h"
#include "NoxShape.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class NoxNode;

class NoxNormalsAhead {
public:
    // Shapes in the order they will be asked for; the thread starts when
    // there are two or more (one would gain nothing), or not at all when
    // the system will not start it.
    explicit NoxNormalsAhead(std::vector<const NoxShape*> shapes);
    NoxNormalsAhead(const NoxNormalsAhead&) = delete;
    NoxNormalsAhead& operator=(const NoxNormalsAhead&) = delete;
    ~NoxNormalsAhead();

    // What shape.getVertexNormalArrays() answers. The arrays stay valid
    // until the next call. A shape asked for a second time, or out of the
    // listed order, is worked out on the caller's thread, in the shape.
    NoxShape::VertexNormalArrays get(const NoxShape& shape);

    // The face-set shapes under `root` worth working out ahead, in the
    // order a traversal of groups and their children reaches them, each
    // once. Dynamic shapes, whose geometry the traversal may rebuild, are
    // left out, and so are face sets too small to pay for the hand-over.
    static std::vector<const NoxShape*> faceSetsUnder(const NoxNode& root);

    // Shapes worked out by the thread, for the tests.
    std::size_t workedAhead() const;

private:
    enum class State : unsigned char { Waiting, Working, Ready, Taken };
    // Normals in use by the caller, and ready or being worked out ahead.
    static constexpr std::size_t kSlots = 3;

    void run();

    std::vector<const NoxShape*> m_shapes;
    std::unordered_map<const NoxShape*, std::size_t> m_index;
    std::vector<State> m_state;
    std::vector<NoxShape::VertexNormalArrays> m_answers;
    std::vector<NoxSmoothNormalsCacheData> m_slots;
    // The shape the caller holds the normals of, +1 (0: none yet).
    std::size_t m_held = 0;
    std::size_t m_workedAhead = 0;
    bool m_stop = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::thread m_thread;
};
