/*
 * Constant answers: no state is kept, so call order is irrelevant.
 */
#include "movieLibrary.h"

bool movieLibraryIsOpen() { return false; }
void movieLibraryClose() {}
