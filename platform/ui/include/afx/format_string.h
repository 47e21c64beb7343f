// The class library's strings: loading from the string table (win32/
// string_table.h) through the resource module, and filling "%1".."%9".
//
//   std::string text;
//   AfxFormatString2(text, 32903, "42", "setup.bin");   // "42% of setup.bin Completed"
//
// Each "%n" (n from 1 to the number of arguments) is replaced by argument n;
// a "%" before anything else stays as it is, and the arguments' own text is
// not scanned again.
#pragma once

#include <string>

#include "win32/wintypes.h"

// rString := string nIDS of the resource module; FALSE (and "") when there is none.
BOOL AfxLoadString(UINT nIDS, std::string& rString);

// rString := `lpszFormat` with its "%1".."%<nString>" filled from rglpsz
// (a null argument counts as "").
void AfxFormatStrings(std::string& rString, LPCSTR lpszFormat, const LPCSTR* rglpsz, int nString);
// rString := string nIDS with "%1" filled (and "%2").
void AfxFormatString1(std::string& rString, UINT nIDS, LPCSTR lpsz1);
void AfxFormatString2(std::string& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
