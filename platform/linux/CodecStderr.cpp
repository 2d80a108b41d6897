// Debian's libpng16.a and libjpeg.a are compiled for executables and read libc's `stderr` with
// a PC-relative load, which a shared object cannot resolve. cmake/SystemLibraries.cmake links
// copies of them in which `stderr` is renamed to this variable; it lives in the same shared object
// (or program) and holds libc's stream pointer from load time on. Their default handlers, which
// JUCE replaces with its own, are the only readers.
#include <cstdio>

extern "C"
{
__attribute__ ((visibility ("hidden"))) std::FILE* delvox_codec_stderr = nullptr;

__attribute__ ((constructor (101), visibility ("hidden"))) void delvox_codec_stderr_set()
{
    delvox_codec_stderr = stderr;
}
}
