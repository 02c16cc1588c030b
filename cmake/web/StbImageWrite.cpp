// Debian's libstb.so carries stb's implementations on the desktop; the web build compiles the
// one the renderer uses (PNG screenshots) from the same installed header.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
