// The JAR signature check of both programs: the descriptor's "MIDlet-Certificate-1-1"
// (the signer's certificate) and "MIDlet-Jar-RSA-SHA1" (the RSA signature of the SHA-1
// of the whole JAR), both Base64, checked with OpenSSL.
//
// Trust: the chain is verified against the system's trusted certificates plus the
// certificates of the "ROOT" folder; the signer's own certificate must then be found,
// valid now, in the "ROOT" or the "PERSONAL" folder. The folders hold PEM or DER files:
// $XDG_DATA_HOME/movane/certs/root and .../personal (XDG_DATA_HOME defaults to
// ~/.local/share).
#pragma once

#include <stddef.h>

#include <string>

// 1 verified, the signer's subject ("CN=...; O=...; C=...") in dn (NUL-terminated when
// room is left); 0 not signed (no certificate or no signature); -1 the certificate is in
// neither folder or not valid now, or the signature does not match; -2 any other failure
// (a certificate that does not decode, a chain that does not verify, an issuer not
// valid now).
int VerifyJarSignature(const void* jad, int jadSize, const void* jar, int jarSize, char* dn, int dnSize);
// Why the last VerifyJarSignature on this thread refused (-1 or -2), in words for the
// user; empty after a success or a suite without signature.
const char* JarSignLastReason(void);

// Decodes Base64, skipping every character outside the alphabet (padding, blanks and line
// ends too); a group of n valid characters gives floor(6n / 8) bytes. With out given and
// *length large enough: writes, sets *length, answers 1; otherwise writes nothing past
// *length, sets it to the decoded size and answers 0.
int Base64Decode(const char* text, size_t textLength, unsigned char* out, size_t* length);

// The folders of the two stores (without a trailing '/'), and a way to point them
// elsewhere (tests); empty strings give the defaults back.
std::string JarSignRootFolder(void);
std::string JarSignPersonalFolder(void);
void JarSignSetFolders(const char* root, const char* personal);
// Whether the system's trusted certificates take part in the chain check (default yes).
void JarSignUseSystemCertificates(bool use);
