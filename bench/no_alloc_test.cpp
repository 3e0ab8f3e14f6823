// The sketch's frame path allocates nothing: 1,000 idle calls and displays through the kit's
// run-loop steps, against a recording renderer, with every heap allocation of this binary
// counted. Operator new is replaced here; malloc and its kin are replaced too, forwarding to
// glibc's own entries, except under AddressSanitizer, which owns them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "frame_loop.h"

#if defined(__SANITIZE_ADDRESS__)
#define COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_MALLOC 0
#endif
#endif
#ifndef COUNT_MALLOC
#define COUNT_MALLOC 1
#endif

namespace {
// Plain ints: the test runs on one thread.
long newCalls = 0;
long mallocCalls = 0;

// Out of line, so that the compiler does not pair a new it has inlined with this free.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t n) {
    ++newCalls;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++newCalls;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) {
    ++newCalls;
    std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

#if COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void* malloc(std::size_t n) {
    ++mallocCalls;
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) {
    ++mallocCalls;
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) {
    ++mallocCalls;
    return __libc_realloc(p, n);
}
void* memalign(std::size_t align, std::size_t n) {
    ++mallocCalls;
    return __libc_memalign(align, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) { return memalign(align, n); }
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    void* p = memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace {
struct Counts {
    long news, mallocs;
};
Counts counts() { return {newCalls, mallocCalls}; }

TEST(FramePath, ThousandUpdatesAndDrawsAllocateNothing) {
    FrameLoop loop;
    const Counts before = counts();
    for (int i = 0; i < 1000; ++i) loop.frame();
    const Counts after = counts();

    EXPECT_EQ(after.news - before.news, 0) << "operator new calls in 1,000 frames";
    EXPECT_EQ(after.mallocs - before.mallocs, 0) << "malloc-family calls in 1,000 frames";
    // The frames did happen: each drew all 50 triangles.
    EXPECT_EQ(loop.recorder->calls.size(), 3u + 2u * testApp::kTriangles);
    EXPECT_EQ(ofGetFrameNum(), 1001);
}

// The counter itself sees what it should: a frame path that allocated would fail above.
TEST(FramePath, CounterSeesAnAllocation) {
    const Counts before = counts();
    void* volatile p = ::operator new(16);
    ::operator delete(p);
    std::string* volatile s = new std::string(64, 'x');
    delete s;
    const Counts after = counts();
    EXPECT_EQ(after.news - before.news, 3);
#if COUNT_MALLOC
    EXPECT_GE(after.mallocs - before.mallocs, 3);
#endif
}
}  // namespace
