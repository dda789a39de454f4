// The floor of the whole-process request benchmark: a program that does
// nothing, linked like qv against the same libraries. Each library is
// referenced once so that the linker keeps it, as it does in qv; none is
// called.
#include <libxml/parser.h>
#include <openssl/crypto.h>
#include <sqlite3.h>
#include <unicode/uversion.h>
#include <zlib.h>

#include <cstdio>

int main(int argc, char**)
{
    // Never true in the benchmark.
    if (argc > 1) {
        UVersionInfo icu;
        u_getVersion(icu);
        std::printf("%s %s %s %s %d\n", sqlite3_libversion(), OpenSSL_version(OPENSSL_VERSION), zlibVersion(),
                    xmlParserVersion, icu[0]);
    }
    return 0;
}
