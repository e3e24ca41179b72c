// Images the i486 check must refuse, its negative controls: with
// NEWER_OUTSIDE, cpuid and cmov in ordinary code; without it, SSE2 only in
// the .sse2 section, which the check allows in Velmora.exe alone.
#ifdef NEWER_OUTSIDE
extern "C" void __stdcall Start()
{
    unsigned a = 1, b, c, d;
    asm volatile("cpuid" : "+a"(a), "=b"(b), "=c"(c), "=d"(d));
    asm volatile("test %1, %1\n\tcmovne %1, %0" : "+r"(a) : "r"(b));
}
#else
__attribute__((section(".sse2"), noinline)) static void ClearXmm0()
{
    asm volatile("pxor %xmm0, %xmm0");
}

extern "C" void __stdcall Start()
{
    ClearXmm0();
}
#endif
