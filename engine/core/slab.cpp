/*
 * Serves small blocks from pools by size and larger ones from the general heap. A pool hands out
 * its free list first, then cuts from the current chunk, fetching a new one when the rest is too
 * short. Freeing masks the block's address to reach its chunk's header, which names the pool to
 * return it to.
 */
#include "engine/core/slab.h"

#include <array>
#include <cstdint>

namespace engine::detail {
namespace {

// The first line of a chunk names its pool; blocks follow it.
struct ChunkHeader {
    SlabPool* owner;
};
// A multiple of the grain, so every block cut after it stays 16-byte aligned.
constexpr size_t kHeaderBytes = 64;
static_assert(sizeof(ChunkHeader) <= kHeaderBytes);

ChunkHeader* ChunkOf(void* block) {
    auto bits = reinterpret_cast<uintptr_t>(block);
    // A block at 0x30050 masks to its chunk at 0x30000.
    return reinterpret_cast<ChunkHeader*>(bits & ~(uintptr_t{SlabPool::kChunkBytes} - 1));
}

size_t RoundUp(size_t size) {
    size_t grain = SlabPool::kGrain;
    // Zero becomes 16, as SizedPool's index would otherwise wrap below zero; 17 becomes 32.
    return size == 0 ? grain : (size + grain - 1) / grain * grain;
}

}  // namespace

SlabPool::SlabPool(size_t blockSize) : blockSize_(RoundUp(blockSize)) {}

void* SlabPool::Allocate() {
    std::lock_guard lock(mutex_);
    if (FreeBlock* b = free_) {
        free_ = b->next;
        return b;
    }
    // Both pointers start null, so the first call refills too.
    if (static_cast<size_t>(end_ - next_) < blockSize_)
        Refill();
    void* p = next_;
    next_ += blockSize_;
    return p;
}

void SlabPool::Refill() {
    // Aligned to its size, so a block finds its chunk's header by masking.
    void* chunk = ::operator new(kChunkBytes, std::align_val_t(kChunkBytes));
    static_cast<ChunkHeader*>(chunk)->owner = this;
    next_ = static_cast<char*>(chunk) + kHeaderBytes;
    end_ = static_cast<char*>(chunk) + kChunkBytes;
}

void SlabPool::Free(void* block) noexcept {
    SlabPool* pool = ChunkOf(block)->owner;
    std::lock_guard lock(pool->mutex_);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = pool->free_;
    pool->free_ = b;
}

SlabPool& SizedPool(size_t size) {
    constexpr size_t kClasses = SlabPool::kMaxBlock / SlabPool::kGrain;
    // Every class built at once on first use, never destroyed.
    static std::array<SlabPool*, kClasses>& pools = *[] {
        auto* all = new std::array<SlabPool*, kClasses>();
        for (size_t i = 0; i < kClasses; ++i)
            (*all)[i] = new SlabPool((i + 1) * SlabPool::kGrain);
        return all;
    }();
    return *pools[(RoundUp(size) / SlabPool::kGrain) - 1];
}

void* SlabAllocate(size_t size) {
    if (!kSlabsEnabled || size > SlabPool::kMaxBlock)
        return ::operator new(size);
    return SizedPool(size).Allocate();
}

void SlabFree(void* p, size_t size) noexcept {
    if (!p)
        return;
    // Must take the same branch as SlabAllocate did: a heap block has no chunk header for Free to
    // find.
    if (!kSlabsEnabled || size > SlabPool::kMaxBlock) {
        ::operator delete(p, size);
        return;
    }
    SlabPool::Free(p);
}

}  // namespace engine::detail
