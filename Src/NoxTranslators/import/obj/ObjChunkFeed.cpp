#include "ObjChunkFeed.h"

#include "LineReader.h"

#include <algorithm>
#include <cstring>
#include <system_error>

ObjChunkFeed::ObjChunkFeed(LineReader& reader, const ObjChunkParser& parser, std::size_t chunkBytes, int threads,
                           std::size_t aheadBlocks)
    : m_reader(reader), m_parser(parser), m_chunkBytes(std::max<std::size_t>(chunkBytes, 1)),
      m_readAhead(threads > 1 ? std::max<std::size_t>(aheadBlocks, 1) : 0)
{
    // A system that will not start a thread gets the work done by fewer.
    try {
        for (int i = 1; i < threads; ++i)
            m_workers.emplace_back([this] { work(); });
        if (!m_workers.empty())
            m_reading = std::thread([this] { readAhead(); });
    } catch (const std::system_error&) {
    }
    if (m_workers.empty())
        m_readAhead = 0;
}

ObjChunkFeed::~ObjChunkFeed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_work.notify_all();
    m_more.notify_all();
    if (m_reading.joinable())
        m_reading.join();
    for (std::thread& t : m_workers)
        t.join();
}

std::size_t ObjChunkFeed::blocksAhead() const
{
    std::size_t n = 0;
    for (auto b = m_blocks.rbegin(); b != m_blocks.rend() && b->endChunk > m_wanted; ++b)
        ++n;
    return n;
}

void ObjChunkFeed::readAhead()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The block the caller is in, and m_readAhead more.
            m_more.wait(lock, [this] { return m_stop || blocksAhead() <= m_readAhead; });
            if (m_stop)
                return;
        }
        if (!readBlock())
            return;
    }
}

void ObjChunkFeed::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        Slot* slot = m_queue.front();
        m_queue.pop_front();
        slot->state = Slot::kRunning;
        lock.unlock();
        m_parser.parse(slot->chunk);
        lock.lock();
        slot->state = Slot::kDone;
        m_done.notify_all();
    }
}

bool ObjChunkFeed::readBlock()
{
    std::vector<char> text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_atEnd)
            return false;
        if (!m_freeTexts.empty()) {
            text = std::move(m_freeTexts.back());
            m_freeTexts.pop_back();
        }
    }
    std::size_t begin = 0, end = 0;
    const bool got = m_reader.takeBlock(text, begin, end);
    const std::size_t dropped = m_reader.droppedLines();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!got) {
        m_atEnd = true;
        if (!text.empty())
            m_freeTexts.push_back(std::move(text));
        lock.unlock();
        m_done.notify_all();
        return false;
    }
    Block block;
    block.text = std::move(text); // the buffer, and the chunks' pointers into it, stay
    block.readerDropped = dropped;
    block.firstChunk = m_firstSlot + m_slots.size();
    // Cuts behind a line-end character at or after each chunk's size; a line
    // longer than that makes its chunk longer.
    const char* p = block.text.data() + begin;
    const char* const stop = block.text.data() + end;
    std::size_t made = 0;
    while (p < stop) {
        const char* cut = stop;
        if (std::size_t(stop - p) > m_chunkBytes) {
            const char* from = p + m_chunkBytes - 1;
            const std::size_t left = std::size_t(stop - from);
            const void* nl = std::memchr(from, '\n', left);
            const void* cr = std::memchr(from, '\r', nl ? std::size_t(static_cast<const char*>(nl) - from) : left);
            const char* at = static_cast<const char*>(cr ? cr : nl);
            if (at)
                cut = at + 1;
        }
        std::unique_ptr<Slot> slot;
        if (!m_freeSlots.empty()) {
            slot = std::move(m_freeSlots.back());
            m_freeSlots.pop_back();
        } else {
            slot = std::make_unique<Slot>();
        }
        slot->chunk.clear();
        slot->chunk.begin = p;
        slot->chunk.end = cut;
        slot->state = Slot::kQueued;
        if (!m_workers.empty())
            m_queue.push_back(slot.get());
        m_slots.push_back(std::move(slot));
        ++made;
        p = cut;
    }
    block.endChunk = m_firstSlot + m_slots.size();
    m_blocks.push_back(std::move(block));
    lock.unlock();
    if (made > 0 && !m_workers.empty())
        m_work.notify_all();
    m_done.notify_all();
    return true;
}

ObjChunk* ObjChunkFeed::chunk(std::size_t j)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_reading.joinable()) {
        if (m_wanted != j) {
            m_wanted = j;
            m_more.notify_one();
        }
        m_done.wait(lock, [this, j] { return j < m_firstSlot + m_slots.size() || m_atEnd; });
    } else {
        while (j >= m_firstSlot + m_slots.size()) {
            lock.unlock();
            const bool more = readBlock();
            lock.lock();
            if (!more)
                break;
        }
    }
    if (j >= m_firstSlot + m_slots.size())
        return nullptr;
    Slot* slot = m_slots[j - m_firstSlot].get();
    if (slot->state == Slot::kQueued) {
        // Not started: parsed here rather than waited for.
        auto it = std::find(m_queue.begin(), m_queue.end(), slot);
        if (it != m_queue.end())
            m_queue.erase(it);
        slot->state = Slot::kRunning;
        lock.unlock();
        m_parser.parse(slot->chunk);
        lock.lock();
        slot->state = Slot::kDone;
    }
    m_done.wait(lock, [slot] { return slot->state == Slot::kDone; });
    return &slot->chunk;
}

std::size_t ObjChunkFeed::readerDroppedBefore(std::size_t j)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Block& b : m_blocks)
            if (j >= b.firstChunk && j < b.endChunk)
                return b.readerDropped;
    }
    // Past every block held: the reader is asked once it has stopped.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_more.notify_all();
    if (m_reading.joinable())
        m_reading.join();
    return m_reader.droppedLines();
}

void ObjChunkFeed::release(std::size_t j)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_slots.empty() && m_firstSlot < j) {
        m_freeSlots.push_back(std::move(m_slots.front()));
        m_slots.pop_front();
        ++m_firstSlot;
    }
    while (!m_blocks.empty() && m_blocks.front().endChunk <= j) {
        m_freeTexts.push_back(std::move(m_blocks.front().text));
        m_blocks.pop_front();
    }
}
