// The COM runtime: per-thread initialisation, class lookup and object creation.
//
// Initialisation is counted per thread: the first CoInitialize(Ex) or
// OleInitialize of a thread answers S_OK, later ones S_FALSE, and each
// successful one needs its CoUninitialize (OleUninitialize). A thread that
// asks for the other threading model than the one it holds gets
// RPC_E_CHANGED_MODE. Objects are called directly on the calling thread: the
// runtime does not marshal between apartments.
//
// Creation (CoCreateInstance, CoGetClassObject) needs an initialised thread
// (CO_E_NOTINITIALIZED otherwise) and looks for the class, in this order:
//   1. classes registered in this process (kt::com::RegisterProcessClass, com/classes.h);
//   2. with CLSCTX_INPROC_SERVER, an in-process server: the shared library named
//      by HKEY_CLASSES_ROOT "CLSID\{clsid}\InprocServer32", loaded once and
//      asked through its DllGetClassObject;
//   3. with CLSCTX_LOCAL_SERVER, an out-of-process server registered under
//      "CLSID\{clsid}\LocalServer32", reached through the activator registered
//      for that class in this process (com/local_server.h), or else through
//      the running host program that serves it (com/local_server_host.h);
//      without one, CO_E_SERVER_EXEC_FAILURE.
// A class found nowhere gives REGDB_E_CLASSNOTREG. A server library that
// cannot be loaded gives HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), one without
// DllGetClassObject CO_E_ERRORINDLL.
//
// A server library stays loaded until CoFreeUnusedLibraries finds that its
// DllCanUnloadNow answers S_OK; the last CoUninitialize in the process does that.
//
// A server library links none of the platform: its calls into the runtime
// (and into the other stand-ins) reach the copy in the program that loaded it,
// so that a process has one class table, one failure hook and one registry
// switch. In CMake a server library links platform_com_server (headers only)
// and a program that loads servers calls kt_com_host(<program>), which links
// the runtime whole and exports it.
#pragma once

#include "win32/bstr.h"
#include "win32/comerror.h"
#include "win32/connpt.h"
#include "win32/dispatch.h"
#include "win32/guid.h"
#include "win32/safearray.h"
#include "win32/unknwn.h"
#include "win32/variant.h"
#include "win32/wintypes.h"

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif
#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127L
#endif

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_DISABLE_OLE1DDE 0x4u

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();
// CoInitializeEx with COINIT_APARTMENTTHREADED, counted apart for OleUninitialize.
HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize();

// The CLSID registered for a ProgID: HKEY_CLASSES_ROOT "<ProgID>\CLSID"
// (names compare without regard to case), else a class registered in this
// process under that ProgID; CO_E_CLASSSTRING when neither exists.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// Unloads every server library whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

LPVOID CoTaskMemAlloc(SIZE_T cb);
void CoTaskMemFree(LPVOID pv);

// The four functions an in-process server library exports (extern "C").
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();
