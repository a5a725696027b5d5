/* What tests/win32/check_pe_flags.py must refuse: linked (by tests/win32/run.sh) without
 * ASLR or DEP and with the link time in its header, and holding a section that is both writable
 * and executable. */
__asm__(".section .wx,\"awx\"\n.byte 0xc3\n.text");

int main(void) { return 0; }
