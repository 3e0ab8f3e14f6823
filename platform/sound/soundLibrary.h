#pragma once
// Stand-in for the sound library that the kit's exit handler closes. Nothing in this system
// opens a sound stream, and no sound library is linked: the library is never open, and
// closing it does nothing.

bool soundLibraryIsOpen();
void soundLibraryClose();
