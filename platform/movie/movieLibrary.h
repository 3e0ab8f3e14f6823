#pragma once
// Stand-in for the movie service that the kit's exit handler closes. Nothing in this system
// plays or grabs video, and no movie library is linked: the service is never open, and
// closing it does nothing.

bool movieLibraryIsOpen();
void movieLibraryClose();
