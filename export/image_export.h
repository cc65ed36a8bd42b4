// Export of the cell picture: W writes a file through the save dialog, Ctrl+C copies it.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct PlatformWindow;

// The save dialog's start folder and name for a remembered path: split at the last "/" (a file
// directly under "/" starts in "/"); a bare name starts in the current directory.
void split_export_path(const std::string& path, std::string* folder, std::string* name);

// Shows the save dialog for path with the title and the filter pairs (ended by a null
// description), and per pair the suffix a name typed without a dot gets (default_suffixes, see
// SaveDialogRequest). On confirm *path becomes the full path chosen and the result is true, and
// *chosen_filter (when not null) the index of the pair selected; on cancel *path is unchanged.
bool ask_save_path(PlatformWindow* owner, std::string* path, const char* title, const char* const* filters,
                   int* chosen_filter = nullptr, const char* const* default_suffixes = nullptr);

// W: asks for the path, then writes app.image_info and app.image_bits as PNG when the name ends
// in ".png", the current cells as a Golly RLE pattern when it ends in ".rle", and as BMP
// otherwise. A name typed without a dot under "PNG images" or "Golly patterns" gets that pair's
// extension, and so its form; under "Bitmaps" or "All files" it is written as typed. With the
// "Window as shown (*.png)" pair selected it writes instead the client area's pixels as they were
// when W was pressed, as an RGB PNG, whatever the name (typed without a dot, it gets ".png"). A
// file that cannot be written is reported in a message box naming the path and the reason; an
// earlier file of that name is left intact.
void export_bmp(PlatformWindow* window);

// Ctrl+C: the picture on the clipboard as image/png and as image/bmp (a whole BMP file), and the
// current cells as text/plain Golly RLE.
void copy_image_to_clipboard();
