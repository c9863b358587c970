// Start-up of romcast.exe: the C runtime expands wildcards in the command line
// before main runs, as a POSIX shell does for the programs it starts. An
// unquoted word holding * or ? becomes the names of the files it matches; a
// word matching nothing stays as typed. Linked into the program only, never
// into the test programs, whose arguments are not file names.
extern "C" {
int _dowildcard = -1;
}
