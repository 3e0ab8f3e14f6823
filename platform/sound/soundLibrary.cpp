/*
 * Holds no state, so closing twice or unopened is harmless.
 */
#include "soundLibrary.h"

bool soundLibraryIsOpen() { return false; }
void soundLibraryClose() {}
