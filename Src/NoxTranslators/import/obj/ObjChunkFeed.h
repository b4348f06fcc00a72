// Cuts the OBJ reader's text into chunks of whole lines and has them parsed
// (ObjChunkParser) ahead of the replay, on worker threads when there are
// more than one: blocks come from the line reader in file order, each is cut
// at line starts, and the chunks are handed back in file order. A bounded
// number of blocks is read ahead, so the text held stays a few blocks
// whatever the size of the file. With workers the reading is a thread of its
// own too: the caller's thread, which replays every chunk, is the one the
// whole read waits for.
#pragma once

#include "ObjChunk.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LineReader;

class ObjChunkFeed {
public:
    // threads: parsers at work, the caller's thread among them; with more
    // than one, aheadBlocks blocks (at least one) are read and parsed beyond
    // the one the caller is in, so that the workers need not wait for the
    // replay, which now and then takes longer over a block than they do.
    ObjChunkFeed(LineReader& reader, const ObjChunkParser& parser, std::size_t chunkBytes, int threads,
                 std::size_t aheadBlocks);
    ObjChunkFeed(const ObjChunkFeed&) = delete;
    ObjChunkFeed& operator=(const ObjChunkFeed&) = delete;
    ~ObjChunkFeed();

    // Chunk j (counted from the start of the text), parsed; null when the
    // text has fewer. Its text is mutable for the caller, and stays valid
    // until release passes it.
    ObjChunk* chunk(std::size_t j);
    // Chunks before j are done with.
    void release(std::size_t j);
    // Lines the reader dropped for their length before chunk j's text.
    std::size_t readerDroppedBefore(std::size_t j);

private:
    struct Slot {
        ObjChunk chunk;
        enum State { kQueued, kRunning, kDone } state = kQueued;
    };
    struct Block {
        std::vector<char> text;
        std::size_t firstChunk = 0, endChunk = 0;
        std::size_t readerDropped = 0;
    };

    // Reads and cuts the next block; only ever one caller at a time.
    bool readBlock();
    void work();
    void readAhead();
    // Blocks that end past the chunk the caller waits for.
    std::size_t blocksAhead() const;

    LineReader& m_reader;
    const ObjChunkParser& m_parser;
    std::size_t m_chunkBytes;
    std::size_t m_readAhead; // blocks read beyond the one asked for
    bool m_atEnd = false;

    std::deque<Block> m_blocks;
    std::vector<std::vector<char>> m_freeTexts;
    std::deque<std::unique_ptr<Slot>> m_slots; // chunks m_firstSlot ...
    std::size_t m_firstSlot = 0;
    std::vector<std::unique_ptr<Slot>> m_freeSlots;

    std::mutex m_mutex;
    // m_work: chunks queued; m_done: a chunk parsed or a block read; m_more:
    // the caller moved on, so the reader may read further.
    std::condition_variable m_work, m_done, m_more;
    std::deque<Slot*> m_queue;
    std::size_t m_wanted = 0; // the chunk the caller asked for last
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    std::thread m_reading;
};
