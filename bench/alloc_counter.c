/* Heap allocation counter, loaded with LD_PRELOAD by the benchmark.
 *
 * Every call of malloc, calloc, realloc, reallocarray, posix_memalign,
 * aligned_alloc, memalign, valloc and pvalloc adds one to a counter and is
 * passed on to glibc's own allocator (the __libc_* entries, so no dlsym
 * bootstrapping is needed). operator new is counted through the malloc call
 * that libstdc++ makes for it; it is not interposed itself, which would count
 * each new twice. free is not counted.
 *
 * With ALLOC_COUNTER_FILE set, the counter lives in that file, mapped shared:
 * 8 bytes, an unsigned count in native byte order, current at every moment,
 * so the benchmark can read it while the program runs. Without it the count
 * is written in decimal to standard error at exit.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* ptr, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static unsigned long long early_count;
static unsigned long long* count = &early_count;

static void counted(void) {
    __atomic_fetch_add(__atomic_load_n(&count, __ATOMIC_RELAXED), 1, __ATOMIC_RELAXED);
}

/* Runs before the program's own initialisers; the libraries' may already
 * have allocated, so their count is carried over. */
__attribute__((constructor)) static void map_counter(void) {
    const char* path = getenv("ALLOC_COUNTER_FILE");
    if (path == NULL || path[0] == '\0') return;
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, sizeof *count) == 0) {
        void* p = mmap(NULL, sizeof *count, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            unsigned long long* shared = p;
            *shared = early_count;
            __atomic_store_n(&count, shared, __ATOMIC_RELEASE);
        }
    }
    close(fd);
}

void* malloc(size_t size) {
    counted();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
    counted();
    return __libc_calloc(n, size);
}

void* realloc(void* ptr, size_t size) {
    counted();
    return __libc_realloc(ptr, size);
}

void* reallocarray(void* ptr, size_t n, size_t size) {
    if (size != 0 && n > SIZE_MAX / size) {
        errno = ENOMEM;
        return NULL;
    }
    return realloc(ptr, n * size);
}

void* memalign(size_t alignment, size_t size) {
    counted();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, size);
    if (p == NULL) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) {
    return memalign((size_t)sysconf(_SC_PAGESIZE), size);
}

void* pvalloc(size_t size) {
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return memalign(page, (size + page - 1) & ~(page - 1));
}

/* Formats without stdio, which could allocate while we report. */
__attribute__((destructor)) static void report(void) {
    if (count != &early_count) return;
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    unsigned long long n = early_count;
    *--p = '\n';
    do {
        *--p = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (p < end) {
        ssize_t written = write(2, p, (size_t)(end - p));
        if (written < 0) {
            if (errno == EINTR) continue;
            break;
        }
        p += written;
    }
}
