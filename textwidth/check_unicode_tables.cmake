# Regenerates unicode_tables.cc into OUTPUT_DIR and fails when it differs from COMMITTED.
file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${NODE} ${GENERATOR} ${OUTPUT_DIR}/unicode_tables.cc
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed (is tools/unicode/node_modules installed? run npm ci there)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${OUTPUT_DIR}/unicode_tables.cc
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "textwidth/unicode_tables.cc differs from a fresh run of tools/unicode/generate_tables.js")
endif()
