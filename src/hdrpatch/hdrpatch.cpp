// Placeholder until hdrpatch lands.
int main() { return 0; }
