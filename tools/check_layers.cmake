# Fails when a library's code (its tests aside) includes a header of a folder that it may not
# use: each folder may include its own headers and those of the folders below it, never those
# above. Run by the test layers_include_only_what_is_below (cmake -DSOURCE_DIR=... -P).
set(may_include
  "text:text"
  "textwidth:text textwidth"
  "output:output"
  "texttable:output text textwidth texttable"
  "quotes/https:text quotes/https"
  "quotes:text quotes quotes/https"
  "report:output text texttable quotes/quote_records.h report"
  "frontend:output text textwidth quotes quotes/https report frontend")
set(faults "")
foreach(rule IN LISTS may_include)
  string(REPLACE ":" ";" rule "${rule}")
  list(GET rule 0 folder)
  list(GET rule 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.cc ${SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "_test\\.cc$|/test_[^/]*\\.h$")
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        # A folder allows its headers, not those of a folder inside it (quotes/ is not quotes/https/).
        if(header STREQUAL prefix OR header MATCHES "^${prefix}/[^/]*$")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND faults "${name} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "includes against the direction of the layers:\n  ${faults}")
endif()
