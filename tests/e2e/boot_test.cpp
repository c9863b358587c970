// Boot tables end to end: both byte orders, a bootstrap section and a
// section kept out of the table with -bootsection.
#include "fixture.h"
#include "mapfile/expected_map.h"

namespace {

// .text and .data of the shared boot table tests, entry point 0x100; optionally
// a .boot section (4 bytes at 0x50) in front.
coff_builder boot_program(bool big_endian, bool with_boot = false) {
    coff_builder b;
    if (big_endian) b.flags = COFF_F_BIG_ENDIAN;
    b.entry = 0x100;
    if (with_boot) b.add_section(".boot", 0x50, {0xB0, 0xB1, 0xB2, 0xB3});
    b.add_section(".text", 0x100, boot_text());
    b.add_section(".data", 0x200, boot_data());
    return b;
}

// Expected stdout: the format line, then one line per boot-loaded section in the order given.
std::string translating(std::initializer_list<const char *> boot_sections) {
    std::string out = "Translating prog.out to Binary format...\n";
    for (const char *name : boot_sections)
        out += std::string("   \"prog.out\"   ==> ") + name + " \t(BOOT LOAD)\n";
    return out;
}

} // namespace

TEST_F(e2e, BootTableLittleEndian) {
    coff(boot_program(false));
    // Aligns the table rows under the column where the CONTENTS entries begin.
    const std::string indent(28, ' ');
    const bytes_t table = text_and_data_table(le32);
    const std::string map = HEADING +
                            range_head("00000000..ffffffff  Page=0  Memory Width=8  ROM Width=8") +
                            "   OUTPUT FILES: prog.b0 [b0..b7]\n"
                            "\n   CONTENTS: 00008000..0000803f   BOOT TABLE\n" +
                            indent + ".text : btad=00008000  dest=00000100 size=00000020\n" +
                            indent + ".data : btad=0000802c  dest=00000200 size=00000006\n";
    // -bootorg puts the table at 0x8000, the start of the CONTENTS span, and the binary output
    // goes to prog.b0.
    check({"-b", "-boot", "-bootorg", "0x8000", "-map", "prog.map", "prog.out"},
          {0, translating({".text", ".data"}), "", {{"prog.b0", text(table)}, {"prog.map", map}}});
}

// The same program with the big-endian flag gets its table words from be32, so the table's byte
// order follows the target.
TEST_F(e2e, BootTableBigEndian) {
    coff(boot_program(true));
    check({"-b", "-boot", "-bootorg", "0x8000", "prog.out"},
          {0, translating({".text", ".data"}), "", {{"prog.b0", text(text_and_data_table(be32))}}});
}

TEST_F(e2e, BootstrapSectionHeadsATableOfItsOwn) {
    coff(boot_program(false, true));
    // The .boot bytes come first as a record of their own: size 4, address 0x50 and the four data
    // bytes, then a zero word, ahead of the usual .text and .data table.
    check({"-b", "-boot", "-bootstrap=.boot", "prog.out"},
          {0,
           translating({".boot", ".text", ".data"}),
           "",
           {{"prog.b0", text(cat({le32(4),
                                  le32(0x50),
                                  {0xB0, 0xB1, 0xB2, 0xB3},
                                  le32(0),
                                  text_and_data_table(le32)}))}}});
}

// A bootstrap name matching no section is fatal: status 1, nothing on stdout and no output file.
TEST_F(e2e, MissingBootstrapSectionEndsTheRun) {
    coff(boot_program(false));
    check({"-b", "-boot", "-bootstrap=.nosuch", "prog.out"},
          {1, "", ">> FATAL ERROR: bootstrap section .nosuch not found (aborting)\n", {}});
}

TEST_F(e2e, BootSectionStaysOutOfTheTable) {
    coff_builder b;
    b.entry = 0x100;
    b.add_section(".text", 0x100, {0xE0, 0xE1, 0xE2, 0xE3});
    b.add_section(".boot", 0x10, {0x5A, 0x5B});
    coff(b);
    // -bootsection keeps .boot out of the table and writes it plainly at 0x2000: the record at
    // 0x1000 is 0x14 bytes and holds only .text's entry, and .boot gets a 2-byte record of its
    // own.
    check({"-i", "-memwidth", "8", "-boot", "-bootorg", "0x1000", "-bootsection", ".boot", "0x2000",
           "prog.out"},
          {0,
           "Translating prog.out to Intel format...\n"
           "   \"prog.out\"   ==> .text \t(BOOT LOAD)\n"
           "   \"prog.out\"   ==> .boot\n",
           "",
           {{"prog.i0", ":14100000000100000400000000010000E0E1E2E30000000050\n"
                        ":022000005A5B29\n"
                        ":00000001FF\n"}}});
}
