// The window icon "main_icon": the bytes of a 31 x 31, 16-colour BMP file (resources/main_icon.bmp).
//
// The definition is generated from the .bmp at build time (resources/embed_icon.cmake); the picture
// itself is remade with scripts/make_icon.py.
#pragma once

extern const unsigned char main_icon_bmp[];
extern const unsigned long main_icon_bmp_size;  // bytes in main_icon_bmp
