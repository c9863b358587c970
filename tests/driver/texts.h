// The fixed texts romcast writes about itself, as users see them.
#pragma once

#include <string>

// Printed ahead of both usage texts; its first line alone also opens the tool version output.
inline const std::string BANNER = "Varnel COFF/Hex Converter               v1.0.0A00001\n"
                                  "Copyright (c) 2026                      Varnel Systems\n";

// Holds the default program name; tests that set another name build this line themselves.
inline const std::string USAGE_LINE = "\nUsage: romcast [-options | -h] filename\n\n";

// Printed only with the full usage, after the banner and usage line; tests compare it byte for
// byte, so every space must match the program's text.
inline const std::string OPTIONS_TEXT =
    "Options:\n"
    " -@<file>      Read commands from 'file'\n"
    " -q            Quiet Operation\n"
    " -e<addr>      Specify entrypoint address or symbol name\n"
    " -o<file>      Specify output file names\n"
    " -image        Select image mode\n"
    " -linkerfill   Include linker fill sections in images\n"
    " -zero         Zero based addressing\n"
    " -fill<x>      Specify fill value\n"
    " -romwidth<x>  Specify rom width\n"
    " -memwidth<x>  Specify memory width\n"
    " -datawidth<x> Specify data width\n"
    " -order        Specify data ordering (endianness)\n"
    " -bootorg<adr> Specify origin address or symbol of boot table "
    "ROM\n"
    " -map<file>    Specify map file name\n"
    "\n"
    "Output Format Specification:\n"
    " -a            Output ASCII hex format\n"
    " -i            Output Intel hex format\n"
    " -m[1|2|3]     Output Motorola S hex format\n"
    " -t            Output QV-Tagged hex format\n"
    " -x            Output Extended Tektronix hex format\n"
    " --qv_txt      Output QV-TXT hex format\n"
    "\n"
    "            See the User's guide for additional information\n"
    "            and target specific options.\n"
    "\n";
