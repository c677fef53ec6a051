#include <openssl/crypto.h>

#include "common/secure_wipe.h"

void SecureWipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) OPENSSL_cleanse(data, size);
}
