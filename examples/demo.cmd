/* Example command file: two 8-bit EPROMs side by side over 16-bit memory. */
demo.out
-i                      /* Intel hex */
-map demo.map

ROMS
{
    PAGE 0:
    EPROM: origin = 0x0000, length = 0x0400, romwidth = 8, memwidth = 16,
           files = { demo_lo.hex demo_hi.hex }
}

SECTIONS
{
    .text
    .const
    .cinit
}
