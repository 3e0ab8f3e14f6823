/* Same start state for every benchmarked program, loaded with LD_PRELOAD.
 *
 * Both the sketch and the reference seed the C library's generator once with
 * srand and then draw their triangles from rand in the same order, so pinning
 * the seed gives both the same triangles, which then move alike update by
 * update. Mesa's work (and its allocations) per frame depends on the
 * triangles; with random seeds that alone made two runs of one program differ
 * by more than the differences being measured.
 */
#include <stdlib.h>

void srand(unsigned seed) {
    (void)seed;
    srandom(1);
}
