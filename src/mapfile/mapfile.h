// Map file: the conversion report written when -map names a file.
#pragma once

void mapfile_reset(); // the heading switch (run start)
void map_write_header();
void map_write_range();
