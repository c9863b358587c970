// Map file: the conversion report written when -map names a file.
#pragma once

void mapfile_reset(); // the heading switch (run start)
// Opens the map named by -map for writing (config_finish calls it once the
// name has been checked); a map that cannot be opened is a fatal error.
void map_open();
void map_write_header();
void map_write_range();
// Puts the finished map under its name (run end); failures are fatal.
void map_finish();
