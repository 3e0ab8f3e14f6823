#include "gl_driver_leaks.h"

#include <dlfcn.h>
#include <link.h>

void keepLoadedLibrariesMapped() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // NOLOAD only takes another reference to what is mapped; NODELETE keeps it so.
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Read by LeakSanitizer when the binary is built with it; an unused function otherwise.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\n"
           "leak:libgallium\n";
}
