// The C library's exit, reached only by abort (memory exhausted): a trap here, so that the
// module imports nothing.
_Noreturn void __wasi_proc_exit (unsigned int code)
{
    (void) code;
    __builtin_trap();
}
