// Compiles the tables of unicode_data.h, generated from Debian's unicode-data package by
// tools/unicode-data/gen_unicode_data.py. They are kept apart, in generated/, and under an ending
// that is not a source file's, so that the tools that pick sources by their ending (formatting,
// the duplicate finder) pass over them.
#include "urlpattern/generated/unicode_data.inc"
