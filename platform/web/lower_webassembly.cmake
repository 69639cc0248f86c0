# Run after the drill's link: WASM, the linked WebAssembly, is left of its first version alone,
# which the oldest browsers the page plays in run. Debian 13's emscripten has binaryen fold the
# drill's shifts into sign extensions, which Safari before 14.1 lacks (and told of the oldest
# browsers, it wants babel for its script, which Debian lacks): where WASM uses them, binaryen
# lowers them back. A WebAssembly still past the first version fails its features test.
execute_process(COMMAND ${WASM_OPT} ${WASM} --mvp-features -o ${WASM}.first-version
  RESULT_VARIABLE first_version OUTPUT_QUIET ERROR_QUIET)
file(REMOVE ${WASM}.first-version)
if(NOT first_version EQUAL 0)
  execute_process(COMMAND ${WASM_OPT} ${WASM} --enable-sign-ext --signext-lowering -o ${WASM}
    RESULT_VARIABLE lowered)
  if(NOT lowered EQUAL 0)
    message(WARNING "binaryen could not lower the sign extensions of ${WASM}")
  endif()
endif()
