if(CONNECTOR_SANITIZE AND NOT WIN32)
  set(_flags -fsanitize=${CONNECTOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${_flags})
  add_link_options(-fsanitize=${CONNECTOR_SANITIZE})
endif()

# Fuzz builds: everything instrumented for libFuzzer with ASan and UBSan; the targets link the driver.
if(CONNECTOR_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
