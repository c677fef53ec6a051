// OpenSSL's libcrypto, loaded at its first use instead of at program start. Its only users are the
// remembered password's cipher and the password's protection for the client, which the first
// window needs only when a password was remembered; linked directly, the dynamic loader would map
// and relocate it before every start.
//
// The functions below stand in for libcrypto's own under the same names, so the cipher code is
// written against the ordinary API; each forwards to the library loaded at first use. When it cannot
// be loaded they fail as libcrypto itself reports failure (no context, no cipher, 0), and the
// callers end in their neutral results.
#include <dlfcn.h>

#include "common/shared_library_posix.h"
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

static_assert(OPENSSL_VERSION_MAJOR == 3, "the library is loaded by the name of OpenSSL 3's ABI");

namespace {

struct Crypto {
  decltype(&EVP_aes_128_ecb) aes_128_ecb = nullptr;
  decltype(&EVP_aes_192_ecb) aes_192_ecb = nullptr;
  decltype(&EVP_aes_256_ecb) aes_256_ecb = nullptr;
  decltype(&EVP_aes_256_gcm) aes_256_gcm = nullptr;
  decltype(&EVP_CIPHER_CTX_new) ctx_new = nullptr;
  decltype(&EVP_CIPHER_CTX_free) ctx_free = nullptr;
  decltype(&EVP_CIPHER_CTX_ctrl) ctx_ctrl = nullptr;
  decltype(&EVP_CIPHER_CTX_set_padding) ctx_set_padding = nullptr;
  decltype(&EVP_CipherInit_ex) cipher_init = nullptr;
  decltype(&EVP_CipherUpdate) cipher_update = nullptr;
  decltype(&EVP_EncryptInit_ex) encrypt_init = nullptr;
  decltype(&EVP_EncryptUpdate) encrypt_update = nullptr;
  decltype(&EVP_EncryptFinal_ex) encrypt_final = nullptr;
  decltype(&EVP_DecryptInit_ex) decrypt_init = nullptr;
  decltype(&EVP_DecryptUpdate) decrypt_update = nullptr;
  decltype(&EVP_DecryptFinal_ex) decrypt_final = nullptr;
  decltype(&RAND_bytes) rand_bytes = nullptr;
  bool ok = false;
};

// Loaded once, on first use, from whichever thread comes first; never unloaded.
const Crypto& Library() {
  static const Crypto crypto = [] {
    Crypto c;
    void* library = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library) return c;
    c.ok = ResolveSymbol(library, "EVP_aes_128_ecb", c.aes_128_ecb) && ResolveSymbol(library, "EVP_aes_192_ecb", c.aes_192_ecb) &&
           ResolveSymbol(library, "EVP_aes_256_ecb", c.aes_256_ecb) && ResolveSymbol(library, "EVP_aes_256_gcm", c.aes_256_gcm) &&
           ResolveSymbol(library, "EVP_CIPHER_CTX_new", c.ctx_new) && ResolveSymbol(library, "EVP_CIPHER_CTX_free", c.ctx_free) &&
           ResolveSymbol(library, "EVP_CIPHER_CTX_ctrl", c.ctx_ctrl) &&
           ResolveSymbol(library, "EVP_CIPHER_CTX_set_padding", c.ctx_set_padding) &&
           ResolveSymbol(library, "EVP_CipherInit_ex", c.cipher_init) && ResolveSymbol(library, "EVP_CipherUpdate", c.cipher_update) &&
           ResolveSymbol(library, "EVP_EncryptInit_ex", c.encrypt_init) &&
           ResolveSymbol(library, "EVP_EncryptUpdate", c.encrypt_update) &&
           ResolveSymbol(library, "EVP_EncryptFinal_ex", c.encrypt_final) &&
           ResolveSymbol(library, "EVP_DecryptInit_ex", c.decrypt_init) &&
           ResolveSymbol(library, "EVP_DecryptUpdate", c.decrypt_update) &&
           ResolveSymbol(library, "EVP_DecryptFinal_ex", c.decrypt_final) && ResolveSymbol(library, "RAND_bytes", c.rand_bytes);
    return c;
  }();
  return crypto;
}

// The library's function, or `failed` when there is no library.
template <typename R, typename... Args, typename... Given>
R Call(R (*Crypto::*fn)(Args...), R failed, Given... args) {
  const Crypto& c = Library();
  return c.ok ? (c.*fn)(args...) : failed;
}

}  // namespace

extern "C" {

const EVP_CIPHER* EVP_aes_128_ecb(void) { return Call(&Crypto::aes_128_ecb, static_cast<const EVP_CIPHER*>(nullptr)); }
const EVP_CIPHER* EVP_aes_192_ecb(void) { return Call(&Crypto::aes_192_ecb, static_cast<const EVP_CIPHER*>(nullptr)); }
const EVP_CIPHER* EVP_aes_256_ecb(void) { return Call(&Crypto::aes_256_ecb, static_cast<const EVP_CIPHER*>(nullptr)); }
const EVP_CIPHER* EVP_aes_256_gcm(void) { return Call(&Crypto::aes_256_gcm, static_cast<const EVP_CIPHER*>(nullptr)); }

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) { return Call(&Crypto::ctx_new, static_cast<EVP_CIPHER_CTX*>(nullptr)); }

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
  if (Library().ok) Library().ctx_free(ctx);
}

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  return Call(&Crypto::ctx_ctrl, 0, ctx, type, arg, ptr);
}

int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX* ctx, int pad) { return Call(&Crypto::ctx_set_padding, 0, ctx, pad); }

int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                      const unsigned char* iv, int enc) {
  return Call(&Crypto::cipher_init, 0, ctx, cipher, impl, key, iv, enc);
}

int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  return Call(&Crypto::cipher_update, 0, ctx, out, outl, in, inl);
}

int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv) {
  return Call(&Crypto::encrypt_init, 0, ctx, cipher, impl, key, iv);
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  return Call(&Crypto::encrypt_update, 0, ctx, out, outl, in, inl);
}

int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  return Call(&Crypto::encrypt_final, 0, ctx, out, outl);
}

int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                       const unsigned char* iv) {
  return Call(&Crypto::decrypt_init, 0, ctx, cipher, impl, key, iv);
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl) {
  return Call(&Crypto::decrypt_update, 0, ctx, out, outl, in, inl);
}

int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl) {
  return Call(&Crypto::decrypt_final, 0, ctx, outm, outl);
}

int RAND_bytes(unsigned char* buf, int num) { return Call(&Crypto::rand_bytes, 0, buf, num); }

}  // extern "C"
