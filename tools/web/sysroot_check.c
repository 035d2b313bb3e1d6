/* Links every library of the browser build's sysroot and asks each for what
 * the game needs of it: run under Node by `scripts/web-sysroot --check`. The
 * digest and the checksum are compared with the desktop's values of the same
 * bytes, so a store written by one opens in the other. */
#include <stdio.h>
#include <string.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <openssl/evp.h>
#include <png.h>
#include <sqlite3.h>
#include <zlib.h>

int main(void) {
    int failures = 0;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    char hex[2 * EVP_MAX_MD_SIZE + 1] = {0};
    EVP_Digest("abc", 3, md, &n, EVP_md5(), NULL);
    for (unsigned int i = 0; i < n; ++i) snprintf(hex + 2 * i, 3, "%02x", md[i]);
    if (strcmp(hex, "900150983cd24fb0d6963f7d28e17f72") != 0) {
        fprintf(stderr, "MD5 of \"abc\" is %s\n", hex);
        ++failures;
    }
    if (crc32(0, (const Bytef*)"abc", 3) != 0x352441c2ul) {
        fprintf(stderr, "CRC-32 of \"abc\" is wrong\n");
        ++failures;
    }
    sqlite3* db = NULL;
    char* error = NULL;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (42);", NULL, NULL, &error) !=
            SQLITE_OK) {
        fprintf(stderr, "SQLite: %s\n", error ? error : sqlite3_errmsg(db));
        ++failures;
    }
    sqlite3_close(db);
    if ((IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & (IMG_INIT_PNG | IMG_INIT_JPG)) !=
        (IMG_INIT_PNG | IMG_INIT_JPG)) {
        fprintf(stderr, "SDL_image: %s\n", IMG_GetError());
        ++failures;
    }
    if (TTF_Init() != 0) {
        fprintf(stderr, "SDL_ttf: %s\n", TTF_GetError());
        ++failures;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
        fprintf(stderr, "SDL_mixer cannot play Ogg Vorbis: %s\n", Mix_GetError());
        ++failures;
    }
    SDL_version sdl;
    SDL_GetVersion(&sdl);
    int hb = 0;
    TTF_GetHarfBuzzVersion(&hb, NULL, NULL);
    printf("SDL %d.%d.%d, libpng %s, zlib %s, SQLite %s, HarfBuzz %d: %s\n", sdl.major, sdl.minor,
           sdl.patch, png_get_libpng_ver(NULL), zlibVersion(), sqlite3_libversion(), hb,
           failures == 0 ? "all fine" : "FAILED");
    return failures == 0 ? 0 : 1;
}
