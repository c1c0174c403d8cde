// Debian's libstb carries the image writer the screenshots use; on the phone it is compiled here.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
