#pragma once

// The plug-in's exported functions, as a host declares them. C linkage, default visibility.
//
// Calling convention: Linux x86-64 has one, the System V AMD64 ABI. Integer and pointer
// arguments travel in rdi, rsi, rdx, rcx, r8, r9 in order, floating-point ones in xmm0..xmm7;
// the caller owns the stack and nothing is removed by the callee. So DBSyncXE receives its two
// ignored 32-bit integers in edi and esi and the login text's address in rdx; SetEmpresa its
// company code in xmm0; Ex_F_PontoControleRastreabilidade1 its ignored argument in rdi and the
// modal flag in the low byte of esi (only that byte counts). The distinctions the plant's 32-bit
// hosts make between register and stack conventions do not exist on this platform.
//
// Failures: C functions cannot throw to a C host. Every export catches at the boundary and
// keeps the message; Pcr1LastError() returns it (UTF-8), or an empty text when the last call
// of an export succeeded. The text never carries a password.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Login text: lines "SERVER NAME=", "USER NAME=", "PASSWORD=", "DEFAULT COMPANY=" (Windows-1252).
void DBSyncXE(int32_t ignored1, int32_t ignored2, const char* loginText);
void SetEmpresa(double codigo_empresa);
void Ex_F_PontoControleRastreabilidade1(intptr_t ignored, bool modal);
void LibExit(void);

// Message of the last failed call (empty after a successful one). Valid until the next call.
const char* Pcr1LastError(void);
// Host shell helpers: the scripted station (returns the process exit code) and the search demos.
int Pcr1RunScript(const char* scriptPath);
void Pcr1OpenSearchDemo(int which);

typedef void (*Pcr1DBSyncXEFn)(int32_t, int32_t, const char*);
typedef void (*Pcr1SetEmpresaFn)(double);
typedef void (*Pcr1ExFFn)(intptr_t, bool);
typedef void (*Pcr1LibExitFn)(void);
typedef const char* (*Pcr1LastErrorFn)(void);
typedef int (*Pcr1RunScriptFn)(const char*);
typedef void (*Pcr1OpenSearchDemoFn)(int);

#ifdef __cplusplus
}
#endif
