// The stb implementations the game uses (image decoding, PNG writing, font rasterising), compiled
// for the browser build, where Debian's compiled libstb cannot be linked.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
