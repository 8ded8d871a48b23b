#pragma once
// Slab storage for what every frame walks: components, game objects and task
// frames. A pool cuts blocks of one size from 64 KB chunks in the order they
// are asked for, so objects made together lie together and a frame's walk
// over them reads memory in order, where the general heap scatters them among
// everything else. Components get a pool per type, so the walk over one
// hook's list does not stride over the other types' blocks.
//
// Freed blocks are reused, newest first. Chunks stay with their pool for the
// life of the process: a scene's storage is there for the next one. Under
// AddressSanitizer everything goes to the general heap, so use after free is
// still caught.

#include <cstddef>
#include <mutex>
#include <new>

namespace engine::detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSlabsEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSlabsEnabled = false;
#else
inline constexpr bool kSlabsEnabled = true;
#endif
#else
inline constexpr bool kSlabsEnabled = true;
#endif

class SlabPool {
public:
    static constexpr size_t kChunkBytes = 64 * 1024;
    // Larger blocks come from the general heap.
    static constexpr size_t kMaxBlock = 1024;
    static constexpr size_t kGrain = 16;

    explicit SlabPool(size_t blockSize);
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    void* Allocate();
    // Any pool's block: the chunk says which pool it belongs to.
    static void Free(void* block) noexcept;

    size_t blockSize() const { return blockSize_; }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    void Refill();

    std::mutex mutex_;
    size_t blockSize_;
    FreeBlock* free_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// The pool for blocks of `size` bytes (size <= kMaxBlock), shared by every
// type of that size rounded up to the grain.
SlabPool& SizedPool(size_t size);

// Never destroyed: objects may be freed from other statics' destructors.
template <class T>
SlabPool& TypedPool() {
    static SlabPool& pool = *new SlabPool(sizeof(T));
    return pool;
}

// `size` bytes from the sized pool, or from the heap when too large (or when
// slabs are off); SlabFree takes the same size back.
void* SlabAllocate(size_t size);
void SlabFree(void* p, size_t size) noexcept;

// Room for one T from T's own pool; freed with SlabFree(p, sizeof(T)).
// An over-aligned T comes from the heap with its alignment, as its class's
// aligned operator delete expects.
template <class T>
void* SlabAllocateFor() {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        return ::operator new(sizeof(T), std::align_val_t(alignof(T)));
    } else if constexpr (kSlabsEnabled && sizeof(T) <= SlabPool::kMaxBlock) {
        return TypedPool<T>().Allocate();
    } else {
        return SlabAllocate(sizeof(T));
    }
}

// Gives back what SlabAllocateFor<T> handed out, when T's constructor threw.
template <class T>
void SlabFreeFor(void* p) noexcept {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        ::operator delete(p, sizeof(T), std::align_val_t(alignof(T)));
    } else {
        SlabFree(p, sizeof(T));
    }
}

}  // namespace engine::detail
