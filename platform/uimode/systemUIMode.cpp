/*
 * Compares the mode with kUIModeNormal alone; the options are ignored.
 */
#include "systemUIMode.h"

int SetSystemUIMode(SystemUIMode inMode, SystemUIOptions) {
    return inMode == kUIModeNormal ? 0 : kUIModeNotSupported;
}
