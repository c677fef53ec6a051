/*
 * Wipes memory with explicit_bzero, skipping a null pointer or zero size.
 */
#include <string.h>

#include "common/secure_wipe.h"

void SecureWipe(void* data, std::size_t size) {
  if (data != nullptr && size > 0) explicit_bzero(data, size);
}
