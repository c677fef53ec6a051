#pragma once

#include <cstddef>

// Overwrites memory that held a secret with zeros in a way the compiler may not leave out
// (explicit_bzero; SecureZeroMemory on Windows).
void SecureWipe(void* data, std::size_t size);
