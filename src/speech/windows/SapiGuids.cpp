// What mingw-w64's SAPI headers declare and no library of theirs defines: the format id of wave
// streams (sapi.h, SPDFID_WaveFormatEx).
#include <initguid.h>

#include <windows.h>

EXTERN_C const GUID SPDFID_WaveFormatEx = {0xc31adbae, 0x527f, 0x4ff5, {0xa2, 0x30, 0xf6, 0x2b, 0xb6, 0x1f, 0xf7, 0x0c}};
