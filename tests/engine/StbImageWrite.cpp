// The PNG writer the tests make their picture files with, built once in a source of its own.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
