// The roots a server's certificate must chain to: the system's store plus
// the PEM file named by TESSAROVAL_CA_FILE when it is set.
//
// The file is read once for each secure request, by ReadExtraRoots: opened
// without blocking and checked on the open descriptor, so a FIFO, a device or
// a folder in its place never holds the request up and is refused unread, as
// is a file larger than kExtraRootsMax. A refused file adds no roots, as a
// missing one: a server that only it would prove fails with
// ERROR_INTERNET_INVALID_CA. The bytes read are what the TLS layer trusts;
// the file is not opened again by name.
//
// Reading the system's roots is slow, so one store is built per process for
// each set of extra roots and shared by every TLS connection (an X509_STORE
// is reference-counted and safe to share between threads). A store whose
// extra roots could not be parsed is not kept, and the next request tries
// again; the system's roots still stand for it.
#pragma once

#include <openssl/x509_vfy.h>

#include <cstddef>
#include <string>

namespace kt::inet {

// The environment variable naming the extra trusted roots (PEM).
inline constexpr char kCaFileVariable[] = "TESSAROVAL_CA_FILE";
// The largest extra roots file taken: far above any real bundle of roots.
inline constexpr std::size_t kExtraRootsMax = std::size_t{4} << 20;

// The PEM bytes of the file named by TESSAROVAL_CA_FILE: "" when the variable
// is not set or the file is missing, not a regular file, larger than
// kExtraRootsMax or unreadable.
std::string ReadExtraRoots();

// A new reference to the store for the PEM bytes `extra_roots` ("" for the
// system's roots alone), or null when none could be made. The caller frees it
// (X509_STORE_free).
X509_STORE* TrustStoreFor(const std::string& extra_roots);

}  // namespace kt::inet
