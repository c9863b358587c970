// Input-file state reset, for the run start and for tests.
#pragma once

// Closes the COFF file if one is open, forgets every input name and re-arms the
// one-time output format check.
void input_reset();
